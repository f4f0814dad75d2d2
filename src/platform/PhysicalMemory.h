// How much physical memory this machine has, for budgets that must never take the program
// down with the machine. One small function per operating system.
#pragma once

#include <QtGlobal>

// In bytes; 0 when the system does not tell.
qint64 physicalMemoryBytes();
