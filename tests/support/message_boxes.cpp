/*
 * Message-box captures form a stack linked through outer_, and gInnermost is its top. The single
 * static sink Keep adds each box to the innermost capture. Captures must end in reverse order of
 * creation, because each destructor puts gInnermost back to its own outer_.
 */
#include "support/message_boxes.h"

#include <gtest/gtest.h>

#include "platform/system.h"

namespace {

MessageBoxCapture* gInnermost = nullptr;

}  // namespace

MessageBoxCapture::MessageBoxCapture(Echo echo)
    : outer_(gInnermost), dialogs_(DialogsEnabled()), echo_(echo) {
    gInnermost = this;
    SetDialogsEnabled(false);
    SetMessageBoxSink(Keep);
    if (echo_ == Echo::kOff) SetMessageBoxEcho(false);
}

MessageBoxCapture::~MessageBoxCapture() {
    gInnermost = outer_;
    SetMessageBoxSink(outer_ ? Keep : nullptr);
    // Echo is on unless a capture turned it off.
    if (echo_ == Echo::kOff) SetMessageBoxEcho(!(outer_ && outer_->echo_ == Echo::kOff));
    SetDialogsEnabled(dialogs_);
}

void MessageBoxCapture::Keep(const char* caption, const char* text) {
    if (gInnermost) gInnermost->boxes_.push_back({caption, text});
}

std::vector<std::string> MessageBoxCapture::Lines() const {
    std::vector<std::string> lines;
    for (const ShownBox& box : boxes_) lines.push_back(box.caption + ": " + box.text);
    return lines;
}

std::vector<std::string> MessageBoxCapture::Texts() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : boxes_) texts.push_back(box.text);
    return texts;
}

void MessageBoxCapture::ExpectNone() const {
    for (const ShownBox& box : boxes_) ADD_FAILURE() << box.caption << ": " << box.text;
}
