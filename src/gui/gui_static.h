/*
 * Holds a static's style flags and picture, which only DrawSelf reads. Skinning resets them all,
 * and a static never takes focus.
 */
#pragma once
// A label, a framed label or a picture with an optional caption.

#include "gui/widget.h"
#include "render/texture_cache.h"

class GUI_Static : public Base_Widget {
public:
    // Takes precedence over hasPicture when drawn.
    bool framed = false;
    bool hasPicture = false;
    bool centred = false;
    // Changes only the colour of a label with no frame and no picture.
    bool highlight = false;
    TextureRef picture = {};

    bool CanTakeFocus() const override { return false; }
    void ApplySkin(const GUI_Skin& skin) override;
    void DrawSelf(const GUI_Skin& skin) override;

    virtual void SetFramed(bool frame) { framed = frame; }
    virtual bool IsFramed() const { return framed; }
    virtual void SetCentred(bool centre) { centred = centre; }
    virtual bool IsCentred() const { return centred; }
    virtual void SetHighlight(bool light) { highlight = light; }
    virtual bool IsHighlighted() const { return highlight; }
    virtual void SetHasPicture(bool has) { hasPicture = has; }
    virtual void SetPicture(const TextureRef& newPicture) { picture = newPicture; }
    virtual bool HasPicture() const { return hasPicture; }
    virtual TextureRef GetPicture() const { return picture; }
};
