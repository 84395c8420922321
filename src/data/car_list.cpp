#include "data/car_list.h"

#include "data/data_warning.h"
#include "data/token_reader.h"
#include "platform/files.h"

std::vector<CarRecord> CarList;

namespace {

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
        if (!reader.RoomForMore(carFiles->size())) break;
        carFiles->emplace_back();
        reader.ApplyQuoted(token, "Name", &carFiles->back());
    }
}

bool ParseCarFile(std::string_view text, const char* source, CarRecord* car) {
    TokenReader reader(text, source);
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
    if (!complete) DataWarning(source, "the car file ends before its last value");
    return complete;
}

bool LoadCarFile(const std::string& path) {
    std::string text;
    if (!ReadGameFile(path, &text)) return false;  // the car is dropped, silently
    CarRecord car;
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
        if (file.Empty()) {
            DataWarning(path.c_str(), "a car without a file name is skipped");
            continue;
        }
        LoadCarFile(std::string("Data\\Cars\\") + file.c_str());
    }
}

int FindCar(std::string_view name) {
    for (size_t i = 0; i < CarList.size(); ++i) {
        if (CarList[i].name == name) return static_cast<int>(i);
    }
    return -1;
}
