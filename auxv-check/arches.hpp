// What Linux hands each architecture in the auxiliary vector: one row per architecture.
#pragma once

struct Arch {
	const char *name;
	unsigned machine;  // e_machine
	unsigned word;     // bytes in a word: the ELF class
	// Handed to every program here beside those every architecture hands
	// (handed_everywhere), and handed under some conditions or since some
	// release (the table of types says which); 0-terminated.
	const unsigned long *always;
	const unsigned long *sometimes;
	const char *const *platforms;  // AT_PLATFORM values; null: none is handed
	const char *const *base_platforms;
	unsigned long pages;   // allowed page sizes: bit k for 1 << k bytes
	unsigned long clktck;  // USER_HZ
	bool vdso = false;     // whether Linux maps a vDSO here
	const char *vdso_gettime = nullptr;  // its clock_gettime; null: it has none
	const char *vdso_version = nullptr;
	bool gettime_optional = false;        // a kernel may build the vDSO without it
	const char *vdso_syscall = nullptr;   // what AT_SYSINFO points at; null: not handed
	bool hwcap_zero = false;              // Linux hands AT_HWCAP 0 here, always
	const char *const *hwcap = nullptr;   // 64 AT_HWCAP bit names, null where unnamed; null: none known
	const char *const *hwcap2 = nullptr;
	// The AT_HWCAP2 bit, by number, set exactly when the kernel lets rdfsbase
	// run; 0: no such bit.
	unsigned hwcap2_fsgsbase = 0;
	unsigned hash_entry = 4;  // bytes in a DT_HASH word of its vDSO (glibc's Elf_Symndx)
};

// Handed to every program on every architecture.
extern const unsigned long handed_everywhere[];

// The row of this machine and word size, or null.
const Arch *arch_of(unsigned machine, unsigned word);
