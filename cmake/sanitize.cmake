# x86_64 Linux with the programs built under AddressSanitizer and
# UndefinedBehaviorSanitizer.
# Target: x86_64 with AddressSanitizer and UBSan
# Word: 8 bytes, little-endian
# Static twin: no: the sanitizers' runtimes need the dynamic loader
# Debian packages: g++
set(PRINT_AUXV_SANITIZE ON)

# Linux offers 4 KiB pages alone here.
set(PRINT_AUXV_LARGEST_PAGE 4096)
