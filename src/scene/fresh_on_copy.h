#pragma once

#include <utility>

// A member that a copied node starts afresh instead of taking over: a buffer
// handle, a mesh built for one node, editing state. With these the nodes keep
// the compiler's copy constructor, so a new field cannot go missing from
// copies. kFresh are what a fresh value is made from (none: value-initialised).
// A move keeps the value, since containers move their elements when they grow.
template <class T, auto... kFresh>
class FreshOnCopy {
public:
    FreshOnCopy() : value_{kFresh...} {}
    FreshOnCopy(const FreshOnCopy&) : FreshOnCopy() {}
    FreshOnCopy(FreshOnCopy&& other) noexcept : value_(std::move(other.value_)) {}
    FreshOnCopy& operator=(const FreshOnCopy&) {
        value_ = T{kFresh...};
        return *this;
    }
    FreshOnCopy& operator=(FreshOnCopy&& other) noexcept {
        value_ = std::move(other.value_);
        return *this;
    }
    FreshOnCopy& operator=(const T& value) {
        value_ = value;
        return *this;
    }

    // Compound assignment takes no conversion on its left, so it is spelled out.
    template <class U>
    FreshOnCopy& operator+=(const U& value) {
        value_ += value;
        return *this;
    }

    operator T&() { return value_; }
    operator const T&() const { return value_; }
    T& Get() { return value_; }
    const T& Get() const { return value_; }

private:
    T value_;
};
