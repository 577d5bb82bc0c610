#pragma once

#include <glib-object.h>
#include <memory>
#include <utility>

namespace zenlark {

// Owns one reference to a GObject. Copies take another reference, so a
// GObjectPtr can ride in a std::function; the last owner drops it.
template <class T> class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Takes over a reference the caller already owns ("transfer full").
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    // Adds a reference to an object someone else owns ("transfer none").
    static GObjectPtr retain(T* object) {
        return GObjectPtr(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
    }

    GObjectPtr(const GObjectPtr& other) : GObjectPtr(retain(other.m_object)) {}
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GObjectPtr() {
        if (m_object)
            g_object_unref(m_object);
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

  private:
    explicit GObjectPtr(T* object) : m_object(object) {}

    T* m_object = nullptr;
};

// Owns a GLib value that is not a GObject (GBytes, GUri, a g_malloc'ed string,
// a boxed WebKit type) and frees it with `free_function`.
template <auto free_function> struct GlibFree {
    template <class T> void operator()(T* value) const { free_function(value); }
};
template <class T, auto free_function> using GlibPtr = std::unique_ptr<T, GlibFree<free_function>>;

} // namespace zenlark
