#pragma once
// Small helpers the seqtool commands share.

#include <QString>

// The folder seqtool lies in: the data files are staged beside it.
QString programFolder();
