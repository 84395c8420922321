// A save that fails for real (a full file system) is told to the player once,
// in the game, and the game goes on with the player in memory.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "data/data_file.h"
#include "data/profile.h"
#include "frontend/front_end.h"
#include "platform/dinput8.h"
#include "support/game_driver.h"
#include "support/message_boxes.h"

namespace fs = std::filesystem;

namespace {

// Makes folder a small tmpfs filled to the last byte, in a mount namespace of
// this test process alone. Where mounting is not allowed, a file size limit
// of one byte makes every write fail just as really (EFBIG).
class FullFolder {
public:
    explicit FullFolder(const std::string& folder) {
        fs::create_directories(folder);
        if (unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") == 0) {
            mounted_ = folder;
            FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
            if (filler) {
                const char block[512] = {};
                while (std::fwrite(block, 1, sizeof block, filler) == sizeof block &&
                       std::fflush(filler) == 0) {
                }
                std::fclose(filler);
            }
            reason_ = "No space left on device";
            return;
        }
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit one = {1, previous_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &one);
        limited_ = true;
        reason_ = "File too large";
    }
    ~FullFolder() {
        if (!mounted_.empty()) umount(mounted_.c_str());
        if (limited_) setrlimit(RLIMIT_FSIZE, &previous_);
    }
    const char* Reason() const { return reason_; }

private:
    std::string mounted_;
    bool limited_ = false;
    rlimit previous_ = {};
    const char* reason_ = "";
};

TEST(FailedSave, AFullDiskIsToldToThePlayerOnceAndThePlayerPlaysOn) {
    GameDriver game;
    FullFolder full("Data/Profiles");
    MessageBoxCapture boxes;
    ResetFailedSaveNotice();
    game.LeaveSplash();
    game.Click("IDM_Start");
    game.Click("IDPS_PLSEL1");
    game.TypeText("rita");
    game.Key(DIK_RETURN);
    game.Wait(2);
    game.Do([] {
        // The new player could not be written, yet plays on.
        EXPECT_EQ(gFrontEnd.screenState, kStateGameSelect);
        EXPECT_EQ(CurrentProfile.name, "rita");
    });
    game.Click("IDGS_Quick");
    game.Wait(2);
    ASSERT_TRUE(game.Play(16, 400));

    int told = 0;
    for (const ShownBox& box : boxes.Boxes()) {
        if (box.text.find("could not be saved") == std::string::npos) continue;
        ++told;
        EXPECT_EQ(box.caption, "Warning!") << box.text;
        EXPECT_NE(box.text.find("Slot1"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(full.Reason()), std::string::npos) << box.text;
    }
    // The exit saves the profile again: it fails again, and is not told twice.
    EXPECT_EQ(told, 1);
}

}  // namespace
