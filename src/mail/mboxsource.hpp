#pragma once
// The messages of an mbox file (each after its "From " line), or the one
// message of a message file or of an Apple Mail .emlx file (the length of
// the message on a line, the message, then a property list with its flags),
// read from the front to the end in a buffer of a fixed size, so that memory
// stays flat and a stream (standard input) reads as well as a file: with
// SourceOptions::headersonly a message's body is skipped without being kept,
// and no message is held beyond SourceOptions::messagebytes.
//
// Line ends: a file whose first line ends in a lone CR (classic Mac OS) has
// every lone CR read as a line end; CR LF and LF files are read as they are.
// An mbox whose first message carries Thunderbird's X-Mozilla-Status field
// is Thunderbird's: its "From " lines are quoted as mboxo quotes them, and a
// message it marks deleted but has not yet compacted away comes as
// recovered, as a deleted .emlx message does.

#include "mail/bytefile.hpp"
#include "mail/source.hpp"

#include <memory>
#include <string>
#include <vector>

namespace pellacot::mail {

class MboxSource : public MessageSource {
public:
    enum class Layout { mbox, single, emlx };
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
    void normalize(std::size_t from);
    Pulled single();
    Pulled emlx();
    bool deletedbymozilla();
    bool deletedbyapplemail(std::int64_t plist);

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
    bool crdecided_ = false;  // whether the file's lines end in lone CRs is known
    bool crlines_ = false;
    bool firstmessage_ = true;
    bool mozilla_ = false;  // Thunderbird's mbox
};

}  // namespace pellacot::mail
