#include "output/outputkind.hpp"

#include "common/paths.hpp"

namespace pellacot {

namespace {

struct NamedCharacter {
    unsigned char code;
    const char* name;
};

constexpr NamedCharacter characternames[] = {
    {10, "line feed"},     {13, "carriage return"},
    {32, "space"},         {33, "exclamation mark"},
    {34, "double quote"},  {35, "number sign"},
    {38, "ampersand"},     {39, "single quote"},
    {42, "asterisk"},      {44, "comma"},
    {45, "hyphen"},        {46, "dot"},
    {47, "slash"},         {58, "colon"},
    {59, "semi-colon"},    {61, "equal sign"},
    {63, "question mark"}, {64, "at"},
    {92, "backslash"},     {95, "underscore"},
    {124, "vertical bar"}, {126, "tilde"},
};

}  // namespace

std::string charactername(char c) {
    const auto code = static_cast<unsigned char>(c);
    for (const auto& named : characternames)
        if (named.code == code) return named.name;
    return std::string(1, c);
}

std::string describeseparator(std::string_view text) {
    std::string out = "\"";
    if (text.empty()) out += "no characters";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) out += "\" and \"";
        out += charactername(text[i]);
    }
    out += '"';
    return out;
}

std::string changeextension(std::string_view path, std::string_view wanted) {
    if (extensionof(path) == wanted) return std::string(path);
    // basename drops the folder and the last extension; a name that starts
    // with its only dot has no stem left.
    return folderpart(path) + basename(path) + std::string(wanted);
}

}  // namespace pellacot
