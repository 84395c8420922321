/*
 * Reads the skin text: an element count, then for each element a type, four margins and a number
 * of pieces, each given as four numbers. Reference-screen pixels become normalised sizes and atlas
 * pixels become texture coordinates. DrawElement lays the pieces out inside the element's margins
 * according to its type and draws each one through DrawQuad. DrawQuad and DrawPicture clip the
 * quad, trim its texture rectangle in proportion and draw it through the shared gGuiQuad buffer.
 * Until CreateGuiQuad has run, neither of them draws anything.
 */
#include "gui/gui_skin.h"

#include "data/data_warning.h"
#include "data/token_reader.h"
#include "platform/files.h"
#include "render/buffer_pool.h"

// -1 means the buffer is not created. CreateGuiQuad creates it only once, and ReleaseGuiQuad sets
// it back to -1 so it can be created again.
int gGuiQuad = -1;

void CreateGuiQuad() {
    if (gGuiQuad < 0) gGuiQuad = CreateTextQuad();
}

void ReleaseGuiQuad() {
    if (gGuiQuad >= 0) gBufferPool.ReleaseVertexBuffer(gGuiQuad);
    gGuiQuad = -1;
}

// Types 1 and 2 are bars with a left, middle and right piece. Type 3 is a frame whose pieces
// DrawElement indexes as top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
int SkinPieceCount(int type) {
    switch (type) {
        case 1:
        case 2:
            return 3;
        case 3:
            return 8;
        default:
            return 1;
    }
}

namespace {

// The file's numbers are pixels of the 1024 x 768 reference screen and of the
// 512 x 512 atlas.
constexpr float kReferenceWidth = 1024.0f;
constexpr float kReferenceHeight = 768.0f;
constexpr float kAtlasSize = 512.0f;

class SkinReader {
public:
    SkinReader(std::string_view text, const char* source) : reader_(text, source) {}

    // False at the end of the text (warned). A token that is no number is
    // warned and read as 0, so the positions after it stay where they were.
    bool Number(float* value) {
        std::string_view token;
        if (!reader_.Next(&token)) {
            DataWarning(reader_.Source(), "the file ends inside an element");
            return false;
        }
        *value = 0;
        if (MatchFloat(token, "", value) != NumberMatch::kOk) {
            DataWarning(reader_.Source(), "line %d: \"%s\" is not a number", reader_.Line(),
                        PrintableToken(token));
        }
        return true;
    }
    bool Integer(int* value) {
        std::string_view token;
        // Unlike Number, it gives no warning at the end of the text, so each caller words its own.
        if (!reader_.Next(&token)) return false;
        *value = 0;
        if (MatchInt(token, "", 10, value) != NumberMatch::kOk) {
            DataWarning(reader_.Source(), "line %d: \"%s\" is not a whole number", reader_.Line(),
                        PrintableToken(token));
        }
        return true;
    }
    const char* Source() const { return reader_.Source(); }

private:
    TokenReader reader_;
};

// Cuts a quad to the clip rectangle with its texture rectangle in proportion;
// every cut is measured against the whole quad and the given spans. False
// when nothing is left to draw.
bool ClipQuad(GlyphQuad* q, const GuiRect& clip, float spanU, float spanV) {
    // An empty quad is rejected here, before fullW or fullH can be used as a divisor.
    if (q->w <= 0.0f || q->h <= 0.0f) return false;
    const float fullW = q->w, fullH = q->h;
    float cutLeft = 0, cutTop = 0, cutRight = 0, cutBottom = 0;
    if (q->x < clip.x) {
        if (clip.x - q->x > q->w) return false;
        // Quad x 0.1, w 0.2, clip.x 0.15, spanU 0.1: cutLeft = 0.05 * 0.1 / 0.2 = 0.025, w becomes
        // 0.15, and u1 later advances by 0.025.
        cutLeft = (clip.x - q->x) * spanU / fullW;
        q->w -= clip.x - q->x;
        q->x = clip.x;
    }
    if (q->y < clip.y) {
        if (clip.y - q->y > q->h) return false;
        cutTop = (clip.y - q->y) * spanV / fullH;
        q->h -= clip.y - q->y;
        q->y = clip.y;
    }
    // After the left and top cuts, a quad starting at or past the clip's far edges has nothing
    // left to draw.
    if (q->x >= clip.x + clip.w || q->y >= clip.y + clip.h) return false;
    if (q->x + q->w > clip.x + clip.w) {
        cutRight = (q->x + q->w - clip.x - clip.w) * spanU / fullW;
        q->w = clip.x + clip.w - q->x;
    }
    if (q->y + q->h > clip.y + clip.h) {
        cutBottom = (q->y + q->h - clip.y - clip.h) * spanV / fullH;
        q->h = clip.y + clip.h - q->y;
    }
    // The cuts are applied only now, so each one was measured against the untouched texture
    // rectangle.
    q->u1 += cutLeft;
    q->v1 += cutTop;
    q->u2 -= cutRight;
    q->v2 -= cutBottom;
    return true;
}

}  // namespace

bool GUI_Skin::LoadSkin(const char* path) {
    std::string text;
    // Succeeds once the file is read, even if parsing then warns and stops early.
    if (!ReadGameFile(path, &text)) return false;
    ParseSkin(text, path);
    return true;
}

void GUI_Skin::ParseSkin(std::string_view text, const char* source) {
    // Cleared first, so a fault in the file leaves only the elements completed before it.
    elements.clear();
    SkinReader in(text, source);
    int count = 0;
    if (!in.Integer(&count)) {
        DataWarning(source, "the file holds no element count");
        return;
    }
    // The bound keeps a broken count from reaching reserve.
    if (count < 0 || count > kMaxSkinElements) {
        DataWarning(source, "element count %d is outside 0..%d", count, kMaxSkinElements);
        return;
    }
    elements.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        SkinElement e;
        if (!in.Integer(&e.type)) {
            DataWarning(source, "the file ends after %d of %d elements", i, count);
            return;
        }
        float margins[4];
        for (float& m : margins) {
            // Number has already warned. The element being read is dropped, not pushed.
            if (!in.Number(&m)) return;
        }
        // Margins divide by the reference screen: a 10-pixel left margin becomes 10 / 1024, about
        // 0.0098.
        e.marginLeft = margins[0] / kReferenceWidth;
        e.marginTop = margins[1] / kReferenceHeight;
        e.marginRight = margins[2] / kReferenceWidth;
        e.marginBottom = margins[3] / kReferenceHeight;
        e.pieces.resize(size_t(SkinPieceCount(e.type)));
        for (SkinPiece& p : e.pieces) {
            float x1, y1, x2, y2;
            if (!in.Number(&x1) || !in.Number(&y1) || !in.Number(&x2) || !in.Number(&y2)) return;
            // An atlas span x1 0, x2 64 gives w 64 / 1024 = 0.0625 and u2 64 / 512 = 0.125, so one
            // atlas pixel covers one reference pixel.
            p = {(x2 - x1) / kReferenceWidth,
                 (y2 - y1) / kReferenceHeight,
                 x1 / kAtlasSize,
                 y1 / kAtlasSize,
                 x2 / kAtlasSize,
                 y2 / kAtlasSize};
        }
        elements.push_back(std::move(e));
    }
}

const SkinElement* GUI_Skin::Element(int index) const {
    // Out-of-range indexes, negative ones included, return null, and every drawer then draws
    // nothing.
    if (index < 0 || size_t(index) >= elements.size()) return nullptr;
    return &elements[size_t(index)];
}

void GUI_Skin::DrawElement(int index, const GuiRect& clip, float x, float y, float w, float h,
                           D3DCOLOR colour) const {
    const SkinElement* e = Element(index);
    if (!e) return;
    // The box is inset by the margins; all pieces are placed inside X, Y, W, H.
    const float X = x + e->marginLeft, Y = y + e->marginTop;
    const float W = w - e->marginLeft - e->marginRight;
    const float H = h - e->marginTop - e->marginBottom;
    const std::vector<SkinPiece>& p = e->pieces;
    switch (e->type) {
        case 0:
            // A single piece stretched over the whole inset box.
            DrawQuad(clip, X, Y, W, H, colour, p[0]);
            break;
        case 1:
            // The end pieces keep their own size and the middle stretches across the width between
            // them; each piece keeps its own height.
            DrawQuad(clip, X, Y, p[0].w, p[0].h, colour, p[0]);
            DrawQuad(clip, X + p[0].w, Y, W - p[0].w - p[2].w, p[1].h, colour, p[1]);
            DrawQuad(clip, X + W - p[2].w, Y, p[2].w, p[2].h, colour, p[2]);
            break;
        case 2:
            // The same as type 1, but all three pieces stretch to the full inset height H.
            DrawQuad(clip, X, Y, p[0].w, H, colour, p[0]);
            DrawQuad(clip, X + p[0].w, Y, W - p[0].w - p[2].w, H, colour, p[1]);
            DrawQuad(clip, X + W - p[2].w, Y, p[2].w, H, colour, p[2]);
            break;
        case 3:
            // The corners keep their size, the top and bottom edges stretch across, and the sides
            // stretch down between the corners.
            DrawQuad(clip, X, Y, p[0].w, p[0].h, colour, p[0]);
            DrawQuad(clip, X + p[0].w, Y, W - p[0].w - p[2].w, p[1].h, colour, p[1]);
            DrawQuad(clip, X + W - p[2].w, Y, p[2].w, p[2].h, colour, p[2]);
            // The side pieces take their widths from the corners below them.
            DrawQuad(clip, X, Y + p[0].h, p[5].w, H - p[0].h - p[5].h, colour, p[3]);
            DrawQuad(clip, X + W - p[4].w, Y + p[0].h, p[7].w, H - p[2].h - p[7].h, colour, p[4]);
            DrawQuad(clip, X, Y + H - p[5].h, p[5].w, p[5].h, colour, p[5]);
            DrawQuad(clip, X + p[5].w, Y + H - p[6].h, W - p[5].w - p[7].w, p[6].h, colour, p[6]);
            DrawQuad(clip, X + W - p[7].w, Y + H - p[7].h, p[7].w, p[7].h, colour, p[7]);
            break;
        default:
            break;
    }
}

void GUI_Skin::DrawText(const char* text, const GuiRect& clip, float x, float y, float size,
                        D3DCOLOR colour) const {
    // The clip rectangle is handed to the font as separate coordinates.
    font.DrawClipped(text, clip.x, clip.y, clip.w, clip.h, x, y, size, colour);
}

void GUI_Skin::DrawTextCentred(const char* text, const GuiRect& clip, float x, float y, float w,
                               float h, float size, D3DCOLOR colour) const {
    CentreText(text, &x, &y, w, h, size);
    font.DrawClipped(text, clip.x, clip.y, clip.w, clip.h, x, y, size, colour);
}

void GUI_Skin::CentreText(const char* text, float* x, float* y, float w, float h,
                          float size) const {
    *x = *x + w * 0.5f - font.MeasureText(text, size) * 0.5f;
    *y = *y + h * 0.5f - size * 0.5f;
}

void GUI_Skin::DrawQuad(const GuiRect& clip, float x, float y, float w, float h, D3DCOLOR colour,
                        const SkinPiece& piece) const {
    // Without a device or the shared quad buffer, nothing is drawn.
    if (!device || gGuiQuad < 0) return;
    GlyphQuad q = {x, y, w, h, piece.u1, piece.v1, piece.u2, piece.v2};
    // The piece's texture spans are passed so that clipping trims u and v in step with the screen
    // cut.
    if (!ClipQuad(&q, clip, piece.u2 - piece.u1, piece.v2 - piece.v1)) return;
    // The texture and vertex stream are bound before the quad is filled and drawn as a
    // two-triangle strip.
    gTextureCache.SetTexture(0, texture);
    gBufferPool.UseVertices(0, gGuiQuad);
    gBufferPool.FillQuad(gGuiQuad, q.x, q.y, q.w, q.h, colour, q.u1, q.v1, q.u2, q.v2);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void GUI_Skin::DrawPicture(const GuiRect& clip, float x, float y, float w, float h, D3DCOLOR colour,
                           const TextureRef& picture) const {
    if (!device || gGuiQuad < 0) return;
    // The whole picture texture is used, inset by 0.001 from each edge.
    GlyphQuad q = {x, y, w, h, 0.001f, 0.001f, 0.999f, 0.999f};
    // The game's own span, a little short of the rectangle's 0.998.
    if (!ClipQuad(&q, clip, 0.98f, 0.98f)) return;
    gTextureCache.SetTexture(0, picture);
    gBufferPool.UseVertices(0, gGuiQuad);
    gBufferPool.FillQuad(gGuiQuad, q.x, q.y, q.w, q.h, colour, q.u1, q.v1, q.u2, q.v2);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}
