#pragma once
// Owners for what GMime and GLib hand out, so that every object is given
// back on every path out of a scope, an exception's too: a std::unique_ptr
// whose deleter is the library's own release function. For the library's
// own files only (GMime stays inside it).
//
//     GPtr<GMimeStream> stream(g_mime_stream_mem_new());
//     GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
//
// A function that adds a reference of its own (the parser above) leaves
// the holder's reference to the holder; one that returns an object without
// a reference for the caller (g_mime_multipart_get_part) is never held.

#include <gmime/gmime.h>

#include <memory>

namespace pellacot::mail {

template <auto release>
struct Release {
    template <typename T>
    void operator()(T* object) const {
        release(object);
    }
};

// A GObject (GMime's streams, filters, parsers, parts, address lists).
template <typename T>
using GPtr = std::unique_ptr<T, Release<g_object_unref>>;
// A string GLib allocated.
using GText = std::unique_ptr<gchar, Release<g_free>>;
using GDateTimePtr = std::unique_ptr<GDateTime, Release<g_date_time_unref>>;
using GByteArrayPtr = std::unique_ptr<GByteArray, Release<g_byte_array_unref>>;
using ParserOptionsPtr = std::unique_ptr<GMimeParserOptions, Release<g_mime_parser_options_free>>;

}  // namespace pellacot::mail
