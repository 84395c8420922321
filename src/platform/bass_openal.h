#pragma once
// Our stand-in for the BASS audio library the game was written against, built
// on OpenAL Soft (bass_openal.cpp, bass_stream.cpp). It keeps the calls and the
// meaning the sound system relies on: samples with one channel each (3D or
// plain), file streams decoded on a thread of their own with an end-of-stream
// callback called on that thread, channel attributes, a listener, and separate
// global volumes for samples and streams.
//
// Without an audio device BASS_Init fails and every later call fails with
// BASS_ERROR_INIT: the game then runs silent. All calls are thread-safe.

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

using QWORD = uint64_t;
using HSAMPLE = DWORD;
using HCHANNEL = DWORD;
using HSTREAM = DWORD;
using HSYNC = DWORD;

struct BASS_3DVECTOR {
    float x, y, z;
};

// Called on the stream thread; it may call back into any BASS_ function.
using SYNCPROC = void(HSYNC sync, DWORD channel, DWORD data, void* user);

// BASS_Init flags.
constexpr DWORD BASS_DEVICE_3D = 4;
// Sample and stream flags.
constexpr DWORD BASS_SAMPLE_LOOP = 4;
constexpr DWORD BASS_SAMPLE_3D = 8;
constexpr DWORD BASS_SAMPLE_MUTEMAX = 32;  // accepted; a 3D sound fades by distance alone
// BASS_SetConfig options.
constexpr DWORD BASS_CONFIG_BUFFER = 0;       // stream buffer length in ms
constexpr DWORD BASS_CONFIG_GVOL_SAMPLE = 4;  // 0..100, scales every sample channel
constexpr DWORD BASS_CONFIG_GVOL_STREAM = 5;  // 0..100, scales every stream
// Sync types.
constexpr DWORD BASS_SYNC_END = 2;
// 3D modes.
constexpr int BASS_3DMODE_NORMAL = 0;
constexpr int BASS_3DMODE_RELATIVE = 1;  // position relative to the listener
constexpr int BASS_3DMODE_OFF = 2;
// BASS_ChannelIsActive.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

// BASS_ErrorGetCode (per thread).
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_NO3D = 21;
constexpr int BASS_ERROR_DEVICE = 23;
constexpr int BASS_ERROR_DRIVER = 3;
constexpr int BASS_ERROR_FILEFORM = 41;

// device -1 or 1: the system's default output; freq is the mixing rate.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND window);
// Stops the stream thread, frees every sample and stream and closes the device.
BOOL BASS_Free();
BOOL BASS_Start();  // resumes what BASS_Stop paused
BOOL BASS_Stop();   // pauses every playing channel
int BASS_ErrorGetCode();

// Master output volume 0..100 (ours alone: the system mixer is never touched).
BOOL BASS_SetVolume(DWORD volume);
// The master volume, or DWORD(-1) before BASS_Init.
DWORD BASS_GetVolume();
BOOL BASS_SetConfig(DWORD option, DWORD value);

// Factors below 0 are left as they are. Distance: world units per metre;
// roll-off: how fast 3D sounds fade beyond their minimum distance; doppler.
BOOL BASS_Set3DFactors(float distance, float rolloff, float doppler);
// Listener in the game's left-handed coordinates; a null vector is left as is.
BOOL BASS_Set3DPosition(const BASS_3DVECTOR* position, const BASS_3DVECTOR* velocity,
                        const BASS_3DVECTOR* front, const BASS_3DVECTOR* top);
// 3D changes take effect at once; kept so callers read like the original.
void BASS_Apply3D();

// A WAV or OGG Vorbis sound, from a file of the game folder (mem FALSE; offset
// and length are ignored) or from length bytes at file (mem TRUE). max is the
// number of simultaneous playbacks: one is all this layer offers.
HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max,
                        DWORD flags);
BOOL BASS_SampleFree(HSAMPLE sample);
BOOL BASS_SampleStop(HSAMPLE sample);
// The sample's one channel, stopped and reset to the sample's defaults.
HCHANNEL BASS_SampleGetChannel(HSAMPLE sample, BOOL onlyNew);

// A WAV or OGG Vorbis file of the game folder, played as it decodes.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
BOOL BASS_StreamFree(HSTREAM stream);

// Channel calls take a sample's channel or a stream. BASS_ChannelSetFlags also
// takes a sample, and then sets the flags of the sample and of its channel.
DWORD BASS_ChannelIsActive(DWORD handle);
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelStop(DWORD handle);
BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags);
// freq in Hz (0 = the file's own rate, -1 = unchanged), volume 0..100 (-1 =
// unchanged), pan -100 (left) .. 100 (right) (-101 = unchanged).
BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan);
BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan);
// Distances of 0 or less, angles of 0 and an outside volume below 0 are left as
// they are. Angles in degrees (360 = no cone); outside volume 0..100.
BOOL BASS_ChannelSet3DAttributes(DWORD handle, int mode, float min, float max, int insideAngle,
                                 int outsideAngle, int outsideVolume);
BOOL BASS_ChannelSet3DPosition(DWORD handle, const BASS_3DVECTOR* position,
                               const BASS_3DVECTOR* orientation, const BASS_3DVECTOR* velocity);
// Only BASS_SYNC_END: called when a stream has played to its end (for a looping
// stream, each time it wraps).
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);

// Test hooks. With loopback on, BASS_Init opens OpenAL Soft's loopback device
// (stereo, 16-bit, at the BASS_Init rate) instead of a sound card, and
// BassRenderForTesting mixes the next frames into memory, letting the stream
// thread refill (and run its callbacks) between small slices.
void BassUseLoopbackForTesting(bool loopback);
bool BassRenderForTesting(int16_t* stereo, int frames);
