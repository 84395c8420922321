#include "scene/node_registry.h"

// Every node and companion type the scene files may name, one line each, in
// the order the registry lists them. A type not yet built here is skipped by
// the loader with its warning.

void RegisterNodeTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
}
