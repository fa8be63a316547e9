#pragma once
// Shared by the program tests: the shipped command file, loaded once.

#include "program/command_table.h"

#include <gtest/gtest.h>

inline const CommandTable &shippedCommands()
{
    static const CommandTable table = [] {
        CommandTable t;
        EXPECT_EQ(loadCommandFile(TEST_SOURCE_DIR "/data/commands/VAZ_COM.kvr", &t), CommandFileStatus::Loaded);
        return t;
    }();
    return table;
}
