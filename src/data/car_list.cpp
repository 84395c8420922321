/*
 * Loads the car roster. ParseCarList collects file names from the list file and LoadCarList reads
 * each one through LoadCarFile. ParseCarFile reads one car's values in a fixed order, then
 * CheckCarValues puts every out-of-range number back to its CarRecord default with a warning. Only
 * cars that read completely are appended to CarList, so its order is the list's order with dropped
 * cars left out. FindCar searches that finished list by display name.
 */
#include "data/car_list.h"

#include "data/data_warning.h"
#include "data/token_reader.h"
#include "platform/files.h"

std::vector<CarRecord> CarList;

namespace {

// Reads count groups of three floats and stops at the first short group.
bool ReadTriples(TokenReader& reader, float (*triples)[3], int count) {
    for (int i = 0; i < count; ++i) {
        if (!reader.ReadFloats(triples[i], 3)) return false;
    }
    return true;
}

}  // namespace

void ParseCarList(std::string_view text, const char* source, std::vector<Name64>* carFiles) {
    TokenReader reader(text, source);
    std::string_view token;
    while (reader.NextListItem(&token) == TokenReader::ListStep::kItem) {
        // Room is asked for before the append, so a full list stops reading rather than growing.
        if (!reader.RoomForMore(carFiles->size())) break;
        carFiles->emplace_back();
        reader.ApplyQuoted(token, "Name", &carFiles->back());
    }
}

namespace {

// The range a car value must lie in for the race to make sense of it: wide
// enough for any car a modder makes, narrow enough that the physics never
// sees a value that stalls or explodes it.
struct CarRange {
    const char* what;
    float low;
    float high;
};

// A value inside the bounds, ends included, is kept; anything else, NaN too since both comparisons
// fail, is warned about and replaced. Example: MASS 0 is outside 0.01..1000 and becomes 1.
void KeepInRange(const char* source, const CarRange& range, float fallback, float* value) {
    if (*value >= range.low && *value <= range.high) return;
    DataWarning(source, "%s %g is outside %g..%g; using %g", range.what,
                static_cast<double>(*value), static_cast<double>(range.low),
                static_cast<double>(range.high), static_cast<double>(fallback));
    *value = fallback;
}

void KeepTripleInRange(const char* source, const CarRange& range, const float* fallback,
                       float* triple) {
    // Each coordinate is checked on its own, so only the bad one of a triple takes its default.
    for (int i = 0; i < 3; ++i) KeepInRange(source, range, fallback[i], &triple[i]);
}

}  // namespace

void CheckCarValues(const char* source, CarRecord* car) {
    // A fresh record supplies the fallbacks, so the defaults live in one place, CarRecord's
    // initialisers.
    const CarRecord d;
    constexpr float kSize = 50.0f;  // no part of a car is further out or larger
    KeepInRange(source, {"MAX_SPEED", 0.5f, 200.0f}, d.maxSpeed, &car->maxSpeed);
    // Reverse speed must be negative: -5 passes, while 0 or 3 is replaced by -5.
    KeepInRange(source, {"MAX_REVERSE_SPEED", -200.0f, -0.1f}, d.maxReverseSpeed,
                &car->maxReverseSpeed);
    KeepInRange(source, {"ACCEL", 0.01f, 100.0f}, d.accel, &car->accel);
    KeepInRange(source, {"MAX_STEER", 0.01f, 1.5f}, d.maxSteer, &car->maxSteer);
    KeepInRange(source, {"STEER", 0.00001f, 0.1f}, d.steer, &car->steer);
    KeepInRange(source, {"MASS", 0.01f, 1000.0f}, d.mass, &car->mass);
    KeepInRange(source, {"front_spring", 0.001f, 100000.0f}, d.frontSpring, &car->frontSpring);
    KeepInRange(source, {"rear_spring", 0.001f, 100000.0f}, d.rearSpring, &car->rearSpring);
    KeepInRange(source, {"body Height", 0.01f, kSize}, d.bodyHeight, &car->bodyHeight);
    KeepTripleInRange(source, {"body offset", -kSize, kSize}, d.bodyOffset, car->bodyOffset);
    KeepTripleInRange(source, {"box 1 size", 0.01f, kSize}, d.box1Size, car->box1Size);
    KeepTripleInRange(source, {"box 1 position", -kSize, kSize}, d.box1Position, car->box1Position);
    KeepTripleInRange(source, {"box 2 size", 0.01f, kSize}, d.box2Size, car->box2Size);
    KeepTripleInRange(source, {"box 2 position", -kSize, kSize}, d.box2Position, car->box2Position);
    KeepInRange(source, {"wheel Height", 0.01f, kSize}, d.wheelHeight, &car->wheelHeight);
    // Each wheel falls back to its own default position, not a shared one.
    for (int w = 0; w < 4; ++w) {
        KeepTripleInRange(source, {"wheel position", -kSize, kSize}, d.wheelPositions[w],
                          car->wheelPositions[w]);
    }
    KeepInRange(source, {"engine base frequency", 100.0f, 200000.0f}, d.engineBaseFrequency,
                &car->engineBaseFrequency);
    KeepInRange(source, {"engine top frequency", 100.0f, 200000.0f}, d.engineTopFrequency,
                &car->engineTopFrequency);
    KeepInRange(source, {"speed rating", 0.0f, 100.0f}, d.speedRating, &car->speedRating);
    KeepInRange(source, {"acceleration rating", 0.0f, 100.0f}, d.accelerationRating,
                &car->accelerationRating);
    KeepInRange(source, {"handling rating", 0.0f, 100.0f}, d.handlingRating, &car->handlingRating);
    KeepInRange(source, {"mass rating", 0.0f, 100.0f}, d.massRating, &car->massRating);
}

bool ParseCarFile(std::string_view text, const char* source, CarRecord* car) {
    TokenReader reader(text, source);
    // The && chain reads the values in file order and stops at the first one missing; both meshes
    // are followed by a "Height", told apart only by their place in the chain.
    const bool complete =
        reader.ReadText("Name", &car->name) && reader.ReadFloat("MAX_SPEED", &car->maxSpeed) &&
        reader.ReadFloat("MAX_REVERSE_SPEED", &car->maxReverseSpeed) &&
        reader.ReadFloat("ACCEL", &car->accel) && reader.ReadFloat("MAX_STEER", &car->maxSteer) &&
        reader.ReadFloat("STEER", &car->steer) && reader.ReadFloat("MASS", &car->mass) &&
        reader.ReadFloat("front_spring", &car->frontSpring) &&
        reader.ReadFloat("rear_spring", &car->rearSpring) &&
        reader.ReadInt("Refraction", &car->refraction) && reader.ReadBare(&car->bodyMesh) &&
        reader.ReadFloat("Height", &car->bodyHeight) && reader.ReadFloats(car->bodyOffset, 3) &&
        reader.ReadFloats(car->box1Size, 3) && reader.ReadFloats(car->box1Position, 3) &&
        reader.ReadFloats(car->box2Size, 3) && reader.ReadFloats(car->box2Position, 3) &&
        reader.ReadBare(&car->wheelMesh) && reader.ReadFloat("Height", &car->wheelHeight) &&
        ReadTriples(reader, car->wheelPositions, 4) && reader.ReadBare(&car->engineSound) &&
        reader.ReadFloat("", &car->engineBaseFrequency) &&
        reader.ReadFloat("", &car->engineTopFrequency) && reader.ReadFloat("", &car->speedRating) &&
        reader.ReadFloat("", &car->accelerationRating) &&
        reader.ReadFloat("", &car->handlingRating) && reader.ReadFloat("", &car->massRating);
    // A partial car is neither range-checked nor kept; the caller drops it.
    if (!complete) {
        DataWarning(source, "the car file ends before its last value");
        return false;
    }
    CheckCarValues(source, car);
    return true;
}

bool LoadCarFile(const std::string& path) {
    std::string text;
    if (!ReadGameFile(path, &text)) return false;  // the car is dropped, silently
    CarRecord car;
    // Only a file that was read but ends early gets the "car dropped" warning.
    if (!ParseCarFile(text, path.c_str(), &car)) {
        DataWarning(path.c_str(), "car dropped");
        return false;
    }
    CarList.push_back(car);
    return true;
}

void LoadCarList(const std::string& path) {
    std::string text;
    if (!ReadGameFile(path, &text)) return;
    std::vector<Name64> carFiles;
    ParseCarList(text, path.c_str(), &carFiles);
    for (const Name64& file : carFiles) {
        // An empty name would leave the path as just the cars folder, so it is skipped with a
        // warning instead.
        if (file.Empty()) {
            DataWarning(path.c_str(), "a car without a file name is skipped");
            continue;
        }
        // Each name is joined to the cars folder with a backslash, the way the data's paths are
        // written.
        LoadCarFile(std::string("Data\\Cars\\") + file.c_str());
    }
}

// Linear search in CarList order, so with duplicate names the earlier car wins; a dropped car
// cannot be found.
int FindCar(std::string_view name) {
    for (size_t i = 0; i < CarList.size(); ++i) {
        if (CarList[i].name == name) return static_cast<int>(i);
    }
    return -1;
}
