#pragma once
// A generated scene file taken apart by the scene grammar: three sections of node
// records, each with its data tokens and its companions.
#include <string>
#include <vector>

struct SceneCompanion {
    std::string type;
    std::vector<std::string> data;
};

struct SceneRecord {
    std::string type, name;
    std::vector<std::string> data;
    std::vector<SceneCompanion> companions;
    // The data as one text, for a node's own reader.
    std::string Text() const;
    const SceneCompanion* Companion(const std::string& type) const;
};

struct SceneFile {
    int total = 0;  // the record count the file announces
    std::vector<SceneRecord> sections[3];
    bool ok = false;
    std::string problem;

    int CountedRecords() const;
    const SceneRecord* Find(const std::string& name) const;
    std::vector<const SceneRecord*> OfType(const std::string& type) const;
};

SceneFile ParseSceneFile(const std::string& text);

struct Point3 {
    float x = 0, y = 0, z = 0;
};

struct ScenePrimitive {
    Point3 offset, size;
    int type = 0;
};

// An "EMD" node with its "TokamakPhysics" companion, if any.
struct SceneObject {
    std::string name, mesh;
    float rotation[9] = {};
    Point3 position;
    float height = 0;
    std::vector<ScenePrimitive> primitives;
    float mass = 0;
    int bodyKind = -1;  // -1 = no physics companion
};
bool ReadSceneObject(const SceneRecord& record, SceneObject* out);

struct SceneWaypoint {
    Point3 p;
    int useTr = 0;
    float speedLimit = 0;
};
struct SceneLogic {
    std::vector<SceneWaypoint> waypoints;
    std::vector<std::pair<int, int>> dust;
};
bool ReadGameLogic(const SceneRecord& record, SceneLogic* out);
