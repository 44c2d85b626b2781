#include "platform/mapping.hpp"

namespace pellacot::platform {

// Not offered here: the readers read the file as they always did.
bool MappedFile::offered() { return false; }

std::unique_ptr<MappedFile> MappedFile::map(int, std::int64_t) { return nullptr; }

MappedFile::~MappedFile() = default;

bool MappedFile::shrank() const { return false; }

void MappedFile::release() {}

}  // namespace pellacot::platform
