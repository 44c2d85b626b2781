#pragma once
// The folder list of an Outlook Express store (Folders.dbx): which mail
// folder each .dbx file of the store holds, and where it lies in the tree of
// folders the program shows ("Local Folders" > "Sent Items").
//
// Folders.dbx is laid out as a mail folder file is (the same header, tree
// nodes and indexed info objects), but its trees point at folder infos:
// entry 0 the folder's number, 1 its parent's, 2 its name, 3 the file that
// holds its messages (none for a folder that only holds folders). Its names
// are in the Windows code page of the machine that wrote it; they are read
// as Windows-1252 unless they are UTF-8 already.
//
// Damage never stops the reading: a node or an info that cannot be read is
// passed over, a tree that loops is followed once, and no more is read than
// the file holds.

#include "mail/bytefile.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pellacot::mail {

struct DbxFolder {
    std::uint32_t id = 0;
    std::uint32_t parent = 0;
    std::string name;  // UTF-8
    std::string file;  // the .dbx file's name as the list gives it; empty for none
};

// Every folder the list's trees name, in tree order. False, with the reason
// in why (naming the file by `name`), when the file is no folder list at all.
bool readdbxfolders(ByteFile& file, const std::string& name, std::vector<DbxFolder>& folders,
                    std::string& why);

// For every folder with a file: the file's name in lower case, and the names
// from the top of the tree down to the folder joined by '/' (the tree's own
// root, "Outlook Express", left out).
std::map<std::string, std::string> dbxfolderpaths(const std::vector<DbxFolder>& folders);

}  // namespace pellacot::mail
