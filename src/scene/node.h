#pragma once
// Scene nodes, their graphics companions and the descriptors that create both
// by type name.

#include <cstdio>
#include <vector>

#include "platform/d3dx8.h"
#include "platform/dinput8.h"
#include "scene/fresh_on_copy.h"

class SceneReader;
class TNode;
class TNode_GFX;
class TNode_Desc;
class TNode_GFX_Desc;

constexpr size_t kNodeNameSize = 256;

class TNode {
public:
    bool visible = true;
    float radius = 0.0f;  // 0.35 x the bounding-box diagonal
    D3DXMATRIX rotation;
    D3DXVECTOR3 scale;
    D3DXVECTOR3 position;
    int dirty = 2;  // frames for which derived updates must still recompute the transform
    char name[kNodeNameSize] = {};
    bool drawFlag = true;
    // Rotated, untranslated box: max x, min x, max y, min y, max z, min z.
    float bounds[6] = {};
    D3DXMATRIX world;
    std::vector<TNode*> children;
    std::vector<TNode_GFX*> companions;
    D3DXMATRIX auxMatrix1;
    D3DXMATRIX auxMatrix2;

    TNode();
    // The scene calls Release before deleting a node; the destructor is
    // virtual as well so that members of derived nodes are destroyed properly.
    virtual ~TNode() = default;
    TNode(const TNode&) = default;
    TNode& operator=(const TNode&) = default;

    virtual void Init() {}
    virtual void Save(FILE* out) { (void)out; }
    virtual void Load(SceneReader& in) { (void)in; }
    virtual void Render(IDirect3DDevice8* device) { (void)device; }
    virtual void RenderCompanions(IDirect3DDevice8* device);
    // The companion `offset` places from `gfx` in drawing order; null past
    // either end or when gfx is not one of this node's.
    TNode_GFX* CompanionBeside(const TNode_GFX* gfx, int offset) const;
    virtual void Update(float milliseconds);
    virtual void OnMouse(IDirect3DDevice8* device, const DIMOUSESTATE& mouse, int guiButtons,
                         float cursorX, float cursorY);
    virtual void OnKeyboard(const BYTE* keys, const DIDEVICEOBJECTDATA* events, DWORD count);
    virtual void Move(float dx, float dy, float dz);
    virtual void Rotate(float ax, float ay, float az);
    virtual void Scale(float dx, float dy, float dz);
    virtual void Start() {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual void Stop() {}
    virtual void Release() {}
    virtual const TNode_Desc* GetDesc() const { return nullptr; }

    void SetName(const char* text);
};

class TNode_GFX {
public:
    TNode* owner = nullptr;
    float bounds[6] = {};
    bool selected = false;
    std::vector<void*> links;

    TNode_GFX() = default;
    virtual ~TNode_GFX() = default;
    TNode_GFX(const TNode_GFX&) = default;
    TNode_GFX& operator=(const TNode_GFX&) = default;

    virtual void Save(FILE* out) { (void)out; }
    virtual void Load(SceneReader& in) { (void)in; }
    virtual void Attach(IDirect3DDevice8* device, TNode* node);
    virtual void Update(float milliseconds) { (void)milliseconds; }
    virtual void Render(IDirect3DDevice8* device) { (void)device; }
    virtual void OnMouse(IDirect3DDevice8*, const DIMOUSESTATE&, int, float, float) {}
    virtual void OnKeyboard(const BYTE*, const DIDEVICEOBJECTDATA*, DWORD) {}
    virtual void Start() {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual void Stop() {}
    virtual void Release() {}
    virtual const TNode_GFX_Desc* GetDesc() const { return nullptr; }
};

class TNode_Desc {
public:
    virtual ~TNode_Desc() = default;
    virtual bool Creatable() const { return true; }
    virtual const char* TypeName() const = 0;
    virtual const char* Category() const = 0;
    virtual void Prepare() const {}
    virtual TNode* Create() const = 0;
    virtual TNode* Clone(const TNode& node) const = 0;
};

class TNode_GFX_Desc {
public:
    virtual ~TNode_GFX_Desc() = default;
    virtual const char* TypeName() const = 0;
    virtual const char* OwnerTypeName() const = 0;
    virtual void Prepare() const {}
    virtual TNode_GFX* Create() const = 0;
    virtual TNode_GFX* Clone(const TNode_GFX& gfx) const = 0;
    virtual void Copy(const TNode_GFX& source, TNode_GFX* target) const {
        (void)source;
        (void)target;
    }
};

// The usual descriptor: one per node class, named and categorised.
template <class Node>
class NodeDesc final : public TNode_Desc {
public:
    NodeDesc(const char* typeName, const char* category, bool creatable = true)
        : typeName_(typeName), category_(category), creatable_(creatable) {}
    bool Creatable() const override { return creatable_; }
    const char* TypeName() const override { return typeName_; }
    const char* Category() const override { return category_; }
    TNode* Create() const override { return new Node; }
    TNode* Clone(const TNode& node) const override {
        return new Node(static_cast<const Node&>(node));
    }

private:
    const char* typeName_;
    const char* category_;
    bool creatable_;
};

template <class Gfx>
class GfxDesc final : public TNode_GFX_Desc {
public:
    GfxDesc(const char* typeName, const char* ownerTypeName)
        : typeName_(typeName), ownerTypeName_(ownerTypeName) {}
    const char* TypeName() const override { return typeName_; }
    const char* OwnerTypeName() const override { return ownerTypeName_; }
    TNode_GFX* Create() const override { return new Gfx; }
    TNode_GFX* Clone(const TNode_GFX& gfx) const override {
        return new Gfx(static_cast<const Gfx&>(gfx));
    }

private:
    const char* typeName_;
    const char* ownerTypeName_;
};
