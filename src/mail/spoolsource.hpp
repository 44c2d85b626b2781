#pragma once
// A .dbx mail folder that comes through a stream (standard input from a
// pipe). Its index and chains need reading at any offset, which a stream
// cannot give, so the stream is first copied, in flat memory, to a temporary
// file in $TMPDIR (or /tmp) that loses its name the moment it is made: it
// goes with the source, or with the process however that ends. The copy is
// made at the first pull, once the output exists, and sees the stop test of
// the stream; then the file is read as any .dbx file.

#include "mail/bytefile.hpp"
#include "mail/source.hpp"

#include <memory>
#include <string>

namespace pellacot::mail {

class SpooledDbxSource : public MessageSource {
public:
    SpooledDbxSource(std::unique_ptr<StreamBytes> stream, const SourceOptions& options, std::string name);
    Pulled next() override;

    // A .dbx file addresses its contents with 32-bit offsets: nothing past
    // this is reachable, and a stream that goes on past it is no such file.
    static constexpr std::int64_t mostbytes = std::int64_t(1) << 32;

private:
    bool spool(std::string& error);

    std::unique_ptr<StreamBytes> stream_;
    SourceOptions options_;
    std::string name_;
    std::unique_ptr<MessageSource> dbx_;
    bool done_ = false;
};

// The folder for temporary files: $TMPDIR when set, else /tmp.
std::string temporaryfolder();

}  // namespace pellacot::mail
