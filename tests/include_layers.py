#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a higher layer.

Each folder of src/ is one subsystem and may include only its own headers and
those of the layers below it, so that every subsystem can be built, read and
tested with only what lies beneath it. Usage: include_layers.py SRC_DIR
"""

import re
import sys
from pathlib import Path

# Lowest first. A folder may include its own layer and any layer before it.
LAYERS = [
    # Our stand-ins for the system libraries: nothing of the game.
    "platform",
    # The foundations in core/: log, game folder, options, random source, the
    # frame's shared globals. Every subsystem logs and finds its files here.
    "core",
    # The game's text data files, lists, profiles and records: parsing only.
    "data",
    # The device, input devices and audio: each wraps one platform stand-in and
    # reads its settings through data/.
    "video",
    "input",
    "sound",
    # The node model, registry and scene manager every drawn thing hangs on.
    "scene",
    # Texture and mesh caches, buffer pool, frustum and the mesh nodes.
    "render",
    # Widgets, skin and the bitmap font: 2D drawing through render/.
    "gui",
    # The physics companion: placed meshes as bodies, no terrain knowledge.
    "physics",
    # The terrain node and its companions; its shadows read physics bodies.
    "terrain",
    # The car: drives on the terrain, draws through render/.
    "vehicle",
    # The waypoint path, lap progress and opponents' driving, over cars.
    "track",
    # Dust and particles raised by cars; bonuses draw with effects' billboards.
    "effects",
    "bonus",
    # The race controller, camera, HUD and loading screen: owns one race.
    "race",
    # The frame: the main loop drives the device, input, caches and scene every
    # frame; the menus ask it to restore the device or to quit.
    "frame",
    # The menus and the flow between races.
    "frontend",
    # The application object fills in the frame's slots with the game: the top.
    # It and the frame live in core/ beside the foundations, so FILE_LAYERS
    # places them by file.
    "app",
]

# Files placed by name rather than by folder (path prefix under src/).
FILE_LAYERS = {
    "core/core.": "frame",
    "core/device_services.": "frame",
    "core/services.h": "frame",
    "core/app.": "app",
    "main.cpp": "app",
}

# Upward includes not cut yet: (including file, included header) -> reason.
# Each stays because the game's layout keeps the file in scene/ although what
# it draws with lives above: moving it would split the layout, not the design.
ALLOWED = {
    # The fade node draws a full-screen quad from the buffer pool and a picture.
    ("scene/fade.h", "render/texture_cache.h"): "fade node's picture",
    ("scene/fade.cpp", "render/buffer_pool.h"): "fade node's screen quad",
    # The scene manager owns the bitmap font it draws queued texts and tips with.
    ("scene/scene_manager.h", "gui/bitmap_font.h"): "scene manager's own font",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(relative):
    for prefix, layer in FILE_LAYERS.items():
        if relative.startswith(prefix):
            return layer
    return relative.split("/", 1)[0]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    src = Path(sys.argv[1])
    rank = {name: i for i, name in enumerate(LAYERS)}
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(src).as_posix()
        own = layer_of(relative)
        if own not in rank:
            problems.append(f"{relative}: folder '{own}' has no place in the layer list")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            header = match.group(1)
            target = layer_of(header)
            if target not in rank:
                problems.append(f"{relative}:{number}: '{header}' is in no known layer")
            elif rank[target] > rank[own] and (relative, header) not in ALLOWED:
                problems.append(f"{relative}:{number}: {own} includes '{header}' of the higher layer {target}")
    for problem in problems:
        print(problem)
    print(f"{len(problems)} upward or unknown includes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
