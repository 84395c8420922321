/*
 * Builds three shapes centred on the origin and one unit across, each in its own MeshBuilder, and
 * saves each under Meshes/: a tinted sphere, a cube and a y-axis cylinder. Every builder has a
 * material added and made current, then an object begun, before any geometry is added.
 */
#include "meshes/primitives.h"

#include "generator.h"
#include "meshes/mesh_builder.h"

namespace content {

void GeneratePrimitives(const ContentOptions& /*options*/, ContentOutput& out) {
    const UvRect all;
    {
        // The bubble is drawn with a sphere map and no picture of its own.
        MeshBuilder b;
        formats::EmdMaterial glass;
        glass.diffuse[0] = 0.85f, glass.diffuse[1] = 0.95f, glass.diffuse[2] = 1.0f;
        glass.specular[0] = glass.specular[1] = glass.specular[2] = 1.0f;
        b.UseMaterial(b.AddMaterial(glass));
        b.BeginObject("sphere");
        // Radii of 0.5 on all three axes make the sphere one unit across, the same as the cube's
        // side and the cylinder's length.
        b.Sphere({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 20, 12, all);
        SaveMesh(out, "Meshes/Sphere.EMD", b.Build());
    }
    {
        MeshBuilder b;
        b.UseMaterial(b.AddMaterial(formats::EmdMaterial()));
        b.BeginObject("cube");
        b.Box({0, 0, 0}, {1, 1, 1}, all);
        SaveMesh(out, "Meshes/Cube.emd", b.Build());
    }
    {
        MeshBuilder b;
        b.UseMaterial(b.AddMaterial(formats::EmdMaterial()));
        b.BeginObject("cylinder");
        b.Cylinder({0, 0, 0}, 'y', 0.5f, 1.0f, 16, all, &all, &all);
        SaveMesh(out, "Meshes/cylinder.EMD", b.Build());
    }
}

}  // namespace content
