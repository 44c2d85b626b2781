#include "mail/gobjectptr.hpp"

#include "mail/messagereader.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pellacot::mail {
namespace {

// The object a weak pointer watches: null once it is finalized.
struct Watch {
    gpointer object = nullptr;
    explicit Watch(gpointer o) : object(o) { g_object_add_weak_pointer(G_OBJECT(o), &object); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() {
        if (object != nullptr) g_object_remove_weak_pointer(G_OBJECT(object), &object);
    }
    bool alive() const { return object != nullptr; }
};

TEST(GPtr, AnExceptionBetweenCreationAndReleaseLeaksNothing) {
    initmime();
    gpointer seen = nullptr;
    try {
        const GPtr<GMimeStream> stream(g_mime_stream_mem_new());
        seen = stream.get();
        g_object_add_weak_pointer(G_OBJECT(stream.get()), &seen);
        throw std::runtime_error("a failure while the stream is in use");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(seen, nullptr);
}

// An object that takes a reference of its own keeps what it was given alive
// after the holder lets go, and gives it back when it goes itself.
TEST(GPtr, AReferenceTakenByAnotherObjectOutlivesTheHolder) {
    initmime();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new());
    const Watch watch(stream.get());
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    stream.reset();
    EXPECT_TRUE(watch.alive());
    parser.reset();
    EXPECT_FALSE(watch.alive());
}

}  // namespace
}  // namespace pellacot::mail
