#pragma once
// The messages of an mbox file (each after its "From " line), or the one
// message of a message file, read from the front to the end in a buffer of
// a fixed size, so that memory stays flat and a stream (standard input)
// reads as well as a file: with SourceOptions::headersonly a message's body
// is skipped without being kept, and no message is held beyond
// SourceOptions::messagebytes.

#include "mail/bytefile.hpp"
#include "mail/source.hpp"

#include <memory>
#include <string>
#include <vector>

namespace pellacot::mail {

class MboxSource : public MessageSource {
public:
    enum class Layout { mbox, single };
    MboxSource(std::unique_ptr<ByteFile> file, const SourceOptions& options, Layout layout);
    Pulled next() override;

private:
    bool refill();
    void keep(std::size_t from, std::size_t to);
    void finish();
    Pulled failure();
    Pulled delivered();
    bool skipline();
    void unquote();

    std::unique_ptr<ByteFile> file_;
    SourceOptions options_;
    Layout layout_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
    std::size_t end_ = 0;
    std::int64_t bufferoffset_ = 0;  // file offset of buffer_[0]
    bool eof_ = false;
    bool failed_ = false;
    bool done_ = false;
    bool started_ = false;
    bool atlinestart_ = true;
    MessageText message_;
    std::size_t messagebytes_ = 0;  // of the message so far, kept or not
};

}  // namespace pellacot::mail
