/*
 * Turns a parsed EmdFile into pool buffers and per-object bounds, keeps the mesh's placement as
 * matrices, and draws it. Create copies materials and objects, takes the union of the object boxes
 * as the mesh bounds, then builds model and world. Every setter rebuilds world, which is model
 * times rotation plus position; scale also rebuilds model first. Render puts world on the device
 * and draws the opaque groups, then the alpha groups with blending when alphaMesh is set, testing
 * each object against the frustum, and restores the state it changed.
 */
#include "render/emd_mesh.h"

#include <cmath>
#include <cstring>

#include "render/buffer_pool.h"
#include "render/view_frustum.h"

D3DXMATRIX EmdMesh::Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

void EmdMesh::Create(const EmdFile& file) {
    // Release runs first, so a mesh created twice hands its old buffers and textures back before
    // the vectors are resized over them.
    Release();
    alphaMesh = file.alphaMesh;
    tags = file.tags;
    materials.resize(file.materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        const EmdFileMaterial& from = file.materials[i];
        EmdMaterial& to = materials[i];
        std::memcpy(to.texture1.name, from.texture1, sizeof from.texture1);
        std::memcpy(to.texture2.name, from.texture2, sizeof from.texture2);
        std::strcpy(to.texture1.folder, "Texture\\");
        std::strcpy(to.texture2.folder, "Texture\\");
        // Index -1 marks a texture whose name and folder are set but which is not yet loaded.
        to.texture1.index = to.texture2.index = -1;
        to.clampU = from.clampU;
        to.clampV = from.clampV;
        to.material = from.material;
    }

    bool anyBounds = false;
    objects.resize(file.objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const EmdFileObject& from = file.objects[i];
        EmdObject& to = objects[i];
        std::memcpy(to.name, from.name, sizeof to.name);
        to.vertexCount = int(from.vertices.size());
        // An object that welds to no vertices gets no vertex buffer, and Render skips it by
        // vertexCount.
        if (to.vertexCount > 0) {
            gBufferPool.CreateVertexBuffer(&to.vertexBuffer, kFvfMesh, UINT(to.vertexCount));
            gBufferPool.FillVertices(to.vertexBuffer, from.vertices.data(),
                                     UINT(from.vertices.size() * sizeof(EmdVertex594)));
        }
        to.groups.resize(from.groups.size());
        for (size_t g = 0; g < to.groups.size(); ++g) {
            const EmdFileGroup& source = from.groups[g];
            EmdFaceGroup& group = to.groups[g];
            group.faceCount = source.faceCount;
            group.alpha = source.alpha;
            group.materialIndex = source.materialIndex;
            // A group with no faces keeps indexBuffer -1, and Render skips it.
            if (group.faceCount > 0) {
                gBufferPool.CreateIndexBuffer(&group.indexBuffer, UINT(source.indices.size()));
                gBufferPool.FillIndices(group.indexBuffer, source.indices.data(),
                                        UINT(source.indices.size() * sizeof(uint16_t)));
            }
        }
        // Bounds follow the file's vertex count, not the welded one. The radius runs from centre
        // to corner: max (2,4,6) and min (0,0,0) give centre (1,2,3) and radius sqrt 14, about
        // 3.74.
        to.hasVertices = from.fileVertexCount > 0;
        if (!to.hasVertices) continue;
        to.max = from.boundsMax;
        to.min = from.boundsMin;
        to.centre = (to.max + to.min) * 0.5f;
        const D3DXVECTOR3 half = to.max - to.centre;
        to.radius = D3DXVec3Length(&half);
        // The first object with bounds seeds the union, so objects without listed vertices do not
        // widen the mesh box.
        if (!anyBounds) {
            boundsMax = to.max;
            boundsMin = to.min;
            anyBounds = true;
        }
        boundsMax = {std::fmax(boundsMax.x, to.max.x), std::fmax(boundsMax.y, to.max.y),
                     std::fmax(boundsMax.z, to.max.z)};
        boundsMin = {std::fmin(boundsMin.x, to.min.x), std::fmin(boundsMin.y, to.min.y),
                     std::fmin(boundsMin.z, to.min.z)};
    }
    // Model needs the new bounds, and world is built from model, so this order matters.
    UpdateModel();
    UpdateWorld();
}

void EmdMesh::SetPosition(float x, float y, float z) {
    position = {x, y, z};
    UpdateWorld();
}

void EmdMesh::SetRotation(const D3DXMATRIX& matrix) {
    rotation = matrix;
    UpdateWorld();
}

void EmdMesh::SetAngles(float ax, float ay, float az) {
    angles = {ax, ay, az};
    auto axis = [](int which, float degrees) {
        // 0.017453292 is pi / 180, turning degrees into radians.
        const float r = degrees * 0.017453292f;
        const float c = std::cos(r), s = std::sin(r);
        D3DXMATRIX m = Identity();
        // which is the axis held fixed, and a and b are the other two in cyclic order. For which 1
        // (y) this writes (2,2)=c, (2,0)=-s, (0,2)=s and (0,0)=c.
        const int a = (which + 1) % 3, b = (which + 2) % 3;
        // Rows as the game lists them: Rx = [1 0 0; 0 c -s; 0 s c] and its cyclic kin.
        m(a, a) = c;
        m(a, b) = -s;
        m(b, a) = s;
        m(b, b) = c;
        return m;
    };
    const D3DXMATRIX r[3] = {axis(0, ax), axis(1, ay), axis(2, az)};
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                          {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    // With D3DX row vectors the leftmost factor turns a point first, so order 0 turns about x,
    // then y, then z. A rotationOrder of 6 or more leaves rotation as it was, but angles are still
    // stored and world is rebuilt.
    if (rotationOrder < 6) {
        const int* order = kOrders[rotationOrder];
        rotation = r[order[0]] * r[order[1]] * r[order[2]];
    }
    UpdateWorld();
}

void EmdMesh::SetScale(float sx, float sy, float sz) {
    scale = {sx, sy, sz};
    UpdateModel();
    UpdateWorld();
}

void EmdMesh::SetHeight(float h) {
    const float height = boundsMax.y - boundsMin.y;
    // A flat mesh has no height to scale to; it keeps its scale.
    if (!(height > 0.0f)) return;
    // Uses the unscaled bounds, so the result does not depend on the current scale: y running from
    // 0 to 4 with h 10 gives 2.5 on every axis.
    const float s = h / height;
    SetScale(s, s, s);
}

// Model takes p to (p - centre) * scale. Centre (1,2,3) and scale 2 give the translation
// (-2,-4,-6), which puts max (2,4,6) on (2,4,6), the scaled half size. Rotation therefore turns
// the mesh about its bounds centre.
void EmdMesh::UpdateModel() {
    const D3DXVECTOR3 centre = (boundsMax + boundsMin) * 0.5f;
    model = Identity();
    model._11 = scale.x;
    model._22 = scale.y;
    model._33 = scale.z;
    model._41 = -centre.x * scale.x;
    model._42 = -centre.y * scale.y;
    model._43 = -centre.z * scale.z;
    const D3DXVECTOR3 half = (boundsMax - boundsMin) * 0.5f;
    const D3DXVECTOR3 scaled = {half.x * scale.x, half.y * scale.y, half.z * scale.z};
    const float extents[3] = {scaled.x, scaled.y, scaled.z};
    // halfExtents keeps the scaled half box, positive axes first, for the node to turn into its
    // rotated bounds.
    for (int i = 0; i < 3; ++i) {
        halfExtents[i] = extents[i];
        halfExtents[i + 3] = -extents[i];
    }
    const float unscaled = D3DXVec3Length(&half);
    // This is how far scaling stretched the half diagonal: half (1,2,3) scaled by 2 gives 2. A
    // zero-size box gives 1 instead of dividing by zero.
    radiusRatio = unscaled > 0.0f ? D3DXVec3Length(&scaled) / unscaled : 1.0f;
}

void EmdMesh::UpdateWorld() {
    // Adding position after the product matches following it with a translation, so the mesh is
    // centred, scaled, turned and then moved.
    world = model * rotation;
    world._41 += position.x;
    world._42 += position.y;
    world._43 += position.z;
}

// Transforms the object's eight box corners by the current world and takes their axis-aligned box,
// so a turned object gets a larger box that still holds it. Bit 0 of k picks x, bit 1 picks y and
// bit 2 picks z, so k 0 is min and k 7 is max.
EmdBox EmdMesh::ObjectBox(const EmdObject& object) const {
    D3DXVECTOR3 hi, lo;
    for (int k = 0; k < 8; ++k) {
        const D3DXVECTOR3 corner = {(k & 1) ? object.max.x : object.min.x,
                                    (k & 2) ? object.max.y : object.min.y,
                                    (k & 4) ? object.max.z : object.min.z};
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &corner, &world);
        if (k == 0) hi = lo = p;
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    }
    return EmdBox{{hi,
                   lo,
                   {hi.x, hi.y, lo.z},
                   {hi.x, lo.y, hi.z},
                   {hi.x, lo.y, lo.z},
                   {lo.x, hi.y, hi.z},
                   {lo.x, hi.y, lo.z},
                   {lo.x, lo.y, hi.z}}};
}

// The boxes come from world as it stands at the call, so position and rotation must be set first.
void EmdMesh::ComputeObjectBoxes(EmdBox* out) const {
    for (size_t i = 0; i < objects.size(); ++i) out[i] = ObjectBox(objects[i]);
}

void EmdMesh::BindMaterial(IDirect3DDevice8* device, int materialIndex) {
    // Consecutive groups that share a material skip the repeated texture and addressing calls.
    if (materialIndex == boundMaterial_) return;
    boundMaterial_ = materialIndex;
    // Index -1, or any index past the list, binds an empty texture and leaves the clamp flags and
    // addressing as they were. Only texture1 is ever bound, and only on stage 0.
    if (materialIndex < 0 || size_t(materialIndex) >= materials.size()) {
        gTextureCache.SetTexture(0, TextureRef{});
        return;
    }
    const EmdMaterial& m = materials[size_t(materialIndex)];
    gTextureCache.SetTexture(0, m.texture1);
    // The flags are kept so that Render can set wrapping back after the last group.
    clampedU_ = m.clampU == 1;
    clampedV_ = m.clampV == 1;
    device->SetTextureStageState(0, D3DTSS_ADDRESSU,
                                 clampedU_ ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV,
                                 clampedV_ ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
}

void EmdMesh::Render(IDirect3DDevice8* device) {
    if (!device) return;
    D3DXMATRIX saved;
    // The world transform is saved and restored, so a shared mesh leaves the device transform as
    // the caller had it.
    device->GetTransform(D3DTS_WORLD, &saved);
    device->SetTransform(D3DTS_WORLD, &world);
    trianglesDrawn = 0;
    // kNoneBound is -2 and differs from a group's -1, so the first group of every Render binds
    // even when device state changed since the last draw.
    boundMaterial_ = kNoneBound;
    clampedU_ = clampedV_ = false;

    // Pass 0 draws the groups without alpha and pass 1 the groups with it; when alphaMesh is
    // false, only pass 0 runs.
    const int passes = alphaMesh ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const bool alphaPass = pass == 1;
        if (alphaPass) {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device->SetRenderState(D3DRS_ALPHAREF, DWORD(alphaRef));
        } else if (blendOpaque) {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            const EmdObject& object = objects[i];
            if (object.vertexCount <= 0) continue;
            // With cull set, the box is built from world now, or taken from objectBoxes[i] when
            // recomputeBoxes is off; with neither, the object is drawn untested.
            if (cull) {
                if (recomputeBoxes) {
                    const EmdBox box = ObjectBox(object);
                    if (!BoxInFrustum(box.corners, ViewFrustum)) continue;
                } else if (objectBoxes && !BoxInFrustum(objectBoxes[i].corners, ViewFrustum)) {
                    continue;
                }
            }
            gBufferPool.UseVertices(0, object.vertexBuffer);
            for (const EmdFaceGroup& group : object.groups) {
                if (group.faceCount <= 0 || group.alpha != alphaPass) continue;
                // The count is a uint16_t and wraps: 65000 faces plus 1000 more reads 464.
                trianglesDrawn = uint16_t(trianglesDrawn + group.faceCount);
                if (useMaterials) BindMaterial(device, group.materialIndex);
                gBufferPool.UseIndices(group.indexBuffer);
                // Every group indexes the object's whole vertex buffer from vertex 0, with three
                // indices per face.
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(object.vertexCount), 0,
                                             UINT(group.faceCount));
            }
        }
        if (alphaPass) {
            device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            // DESTBLEND is left at ONE here, not at the value it had before the pass.
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        } else if (blendOpaque) {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        }
    }
    // Whatever material clamped last, the stage goes back to wrapping.
    if (clampedU_) device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    if (clampedV_) device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTransform(D3DTS_WORLD, &saved);
}

void EmdMesh::Release() {
    // Placement, scale and bounds are not reset, so a later Create keeps the mesh's scale and
    // position.
    for (EmdMaterial& m : materials) {
        gTextureCache.Unload(m.texture1);
        gTextureCache.Unload(m.texture2);
    }
    for (EmdObject& object : objects) {
        for (EmdFaceGroup& group : object.groups) gBufferPool.ReleaseIndexBuffer(group.indexBuffer);
        gBufferPool.ReleaseVertexBuffer(object.vertexBuffer);
    }
    objects.clear();
    materials.clear();
    tags.clear();
    alphaMesh = false;
}
