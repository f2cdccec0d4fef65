#pragma once
#include <string>

#include "gamedata/copy_source.h"
#include "gamedata/flex.h"
#include "gamedata/game_folder.h"

namespace vr {

// The copy identification's view of archives someone else holds (the loaded game data's usecode,
// FIXED.DAT and NONFIXED.DAT): files are read through `folder`, entries come from the archives. The
// folder and the archives must outlive the result. An empty `usecode_path` means USECODE/EUSECODE.FLX.
CopySource copy_source(const GameFolder& folder, const Flex& usecode, const Flex& fixed, const Flex& nonfixed,
                       const std::string& usecode_path);

// The copy identification's view of a game folder on its own, without loaded game data: the usecode
// file and the two map archives are read from the folder and parsed here. An archive that is missing
// or does not parse has no entries (all its checksums are 0). `folder` must outlive this object,
// which is neither copied nor moved because its source refers to its archives.
class FolderCopySource {
public:
    explicit FolderCopySource(const GameFolder& folder, const std::string& usecode_path = {});
    FolderCopySource(const FolderCopySource&) = delete;
    FolderCopySource& operator=(const FolderCopySource&) = delete;

    const CopySource& source() const { return m_source; }

private:
    Flex m_usecode;
    Flex m_fixed;
    Flex m_nonfixed;
    CopySource m_source;
};

}  // namespace vr
