// seqstudio: the KVR48 development and evaluation program.

#include "app/application_entry_ui.h"

int main(int argc, char **argv)
{
    return runSeqstudio(argc, argv);
}
