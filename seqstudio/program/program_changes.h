#pragma once
// How far the program in the editor is from the project's files: its source
// (.vaz) and its image (.sdc). Project saves, closing and the EEPROM write
// ask this before they go on.

namespace seqprog {

enum class ProgramChanges {
    None = 0,          // the source is saved and its image assembled
    Imported = 1,      // a file was imported: still to be saved under the project's name
    Edited = 2,        // changed since the last save and assembly
    AssembledOnly = 10, // assembled since the change, the source not yet saved
    SavedOnly = 20,    // saved since the change, not yet assembled
};

// After a successful assembly: what was left is the save, if anything.
inline ProgramChanges afterAssembly(ProgramChanges c)
{
    return c == ProgramChanges::Imported || c == ProgramChanges::Edited || c == ProgramChanges::AssembledOnly
               ? ProgramChanges::AssembledOnly
               : ProgramChanges::None;
}

// After a successful save of the source: what was left is the assembly, if anything.
inline ProgramChanges afterSave(ProgramChanges c)
{
    return c == ProgramChanges::Imported || c == ProgramChanges::Edited || c == ProgramChanges::SavedOnly
               ? ProgramChanges::SavedOnly
               : ProgramChanges::None;
}

} // namespace seqprog
