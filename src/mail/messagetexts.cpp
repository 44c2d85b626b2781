#include "mail/messagetexts.hpp"

#include "mail/addresspieces.hpp"
#include "mail/addressrule.hpp"
#include "mail/headerfields.hpp"
#include "mail/messagereader.hpp"
#include "mail/mimeparser.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace pellacot::mail {

namespace {

struct Parsedfield {
    std::string_view name;
    bool addresses;
};

// The fields a GMime message parses as soon as it is given them.
constexpr std::array<Parsedfield, 7> parsedfields{{
    {"From", true},
    {"To", true},
    {"Cc", true},
    {"Bcc", true},
    {"Sender", true},
    {"Reply-To", true},
    {"Date", false},
}};

// Buffers beyond this are given back after the message that needed them.
constexpr std::size_t keptbytes = 256 << 10;

// The parsed field named at the start of text, if any: the name, blanks, a colon.
const Parsedfield* parsedfieldat(const char* text, std::size_t size) {
    for (const Parsedfield& f : parsedfields) {
        if (size <= f.name.size() || !equalsfieldname(std::string_view(text, f.name.size()), f.name))
            continue;
        std::size_t i = f.name.size();
        while (i < size && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i < size && text[i] == ':') return &f;
    }
    return nullptr;
}

void countnesting(gint64, GMimeParserWarning code, const gchar*, gpointer count) {
    if (code == GMIME_CRIT_NESTING_OVERFLOW) ++*static_cast<int*>(count);
}

}  // namespace

std::size_t defuseheaderfields(std::span<char> body) {
    char* const data = body.data();
    const std::size_t size = body.size();
    std::size_t renamed = 0;
    for (std::size_t at = 0; at < size;) {
        const void* nl = std::memchr(data + at, '\n', size - at);
        std::size_t lineend = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - data) : size;
        const Parsedfield* field = parsedfieldat(data + at, lineend - at);
        if (field == nullptr) {
            at = lineend + 1;
            continue;
        }
        // The field goes on over the lines that start with a blank.
        while (lineend + 1 < size && (data[lineend + 1] == ' ' || data[lineend + 1] == '\t')) {
            nl = std::memchr(data + lineend + 1, '\n', size - lineend - 1);
            lineend = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - data) : size;
        }
        const std::string_view text(data + at, lineend - at);
        const bool harmful =
            text.size() > piecebytes || (field->addresses && !fitsonecall(text.substr(text.find(':') + 1)));
        if (harmful) {
            data[at] = 'X';
            ++renamed;
        }
        at = lineend + 1;
    }
    return renamed;
}

struct MessageTexts::Impl {
    ParserOptionsPtr options;
    int overflows = 0;
    // What GMime is given, and one text part decoded; both kept for the
    // next message unless a large one made them large.
    GByteArrayPtr input{g_byte_array_new()};
    GByteArrayPtr decoded{g_byte_array_new()};
    std::size_t decodedmost = 0;

    Impl() : options(newparseroptions()) {
        g_mime_parser_options_set_warning_callback(options.get(), countnesting, &overflows);
    }

    // The text of a part with its transfer encoding undone, converted to
    // UTF-8 from the part's charset, as GMime's g_mime_text_part_get_text
    // gives it, but with its length: a NUL byte ends no text.
    void text(GMimeTextPart* part, std::vector<std::string>& found) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
        if (content == nullptr) return;
        g_byte_array_set_size(decoded.get(), 0);
        const GPtr<GMimeStream> stream(g_mime_stream_mem_new());
        g_mime_stream_mem_set_byte_array(GMIME_STREAM_MEM(stream.get()), decoded.get());
        GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
        const char* charset = g_mime_content_type_get_parameter(type, "charset");
        const GPtr<GMimeFilter> filter(charset != nullptr ? g_mime_filter_charset_new(charset, "utf-8")
                                                          : nullptr);
        if (filter) {
            const GPtr<GMimeStream> filtered(g_mime_stream_filter_new(stream.get()));
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), filter.get());
            g_mime_data_wrapper_write_to_stream(content, filtered.get());
            g_mime_stream_flush(filtered.get());
        } else {
            g_mime_data_wrapper_write_to_stream(content, stream.get());
        }
        decodedmost = std::max<std::size_t>(decodedmost, decoded->len);
        findtextaddresses(std::string_view(reinterpret_cast<const char*>(decoded->data), decoded->len),
                          found);
    }

    // Every text part, in the order of the message, without recursion: the
    // parts nest as deep as GMime follows them.
    void texts(GMimeObject* root, std::vector<std::string>& found) {
        std::vector<GMimeObject*> pending{root};
        while (!pending.empty()) {
            GMimeObject* part = pending.back();
            pending.pop_back();
            if (part == nullptr) continue;
            if (GMIME_IS_MULTIPART(part)) {
                GMimeMultipart* multipart = GMIME_MULTIPART(part);
                for (int i = g_mime_multipart_get_count(multipart); i-- > 0;)
                    pending.push_back(g_mime_multipart_get_part(multipart, i));
            } else if (GMIME_IS_MESSAGE_PART(part)) {
                if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part)))
                    pending.push_back(g_mime_message_get_mime_part(inner));
            } else if (GMIME_IS_TEXT_PART(part)) {
                text(GMIME_TEXT_PART(part), found);
            }
        }
    }

    void giveback() {
        if (input->len > keptbytes) input.reset(g_byte_array_new());
        if (decodedmost > keptbytes) {
            decoded.reset(g_byte_array_new());
            decodedmost = 0;
        }
    }
};

MessageTexts::MessageTexts() : impl_(std::make_unique<Impl>()) {}

MessageTexts::~MessageTexts() = default;

int MessageTexts::read(std::string_view contentfields, std::string_view body,
                       std::vector<std::string>& found) {
    Impl& m = *impl_;
    // The Content- fields, the blank line that ends them, the body.
    const std::size_t headersize = contentfields.size() + 1;
    // GMime holds a message in one array of up to 4 GiB.
    if (body.size() >= G_MAXUINT - headersize) return 1;
    g_byte_array_set_size(m.input.get(), static_cast<guint>(headersize + body.size()));
    char* const data = reinterpret_cast<char*>(m.input->data);
    std::memcpy(data, contentfields.data(), contentfields.size());
    data[contentfields.size()] = '\n';
    std::memcpy(data + headersize, body.data(), body.size());
    defuseheaderfields(std::span<char>(data + headersize, body.size()));

    m.overflows = 0;
    {
        // Every object that reads from the input is gone before it may be given back.
        const GPtr<GMimeStream> stream(g_mime_stream_mem_new());
        g_mime_stream_mem_set_byte_array(GMIME_STREAM_MEM(stream.get()), m.input.get());
        const GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        if (const GPtr<GMimeObject> part{g_mime_parser_construct_part(parser.get(), m.options.get())})
            m.texts(part.get(), found);
    }
    m.giveback();
    return m.overflows;
}

std::size_t MessageTexts::memoryused() const { return impl_->input->len + impl_->decodedmost; }

}  // namespace pellacot::mail
