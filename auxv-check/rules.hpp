// The rules: one check for each entry type, and what the vector as a whole must be.
#pragma once

#include <cstddef>

// One line of the report: a mark and what was found, clause by clause.
struct Line {
	char mark = ' ';
	char text[1024] = "";
	size_t len = 0;
};

__attribute__((format(printf, 2, 3))) void hold(Line &line, const char *format, ...);
__attribute__((format(printf, 2, 3))) void wrong(Line &line, const char *format, ...);
__attribute__((format(printf, 2, 3))) void untold(Line &line, const char *format, ...);

// Entry `i` of the vector, against its rule, its repeats and the kernel's copy.
void judge(size_t i, Line &line);
// Calls fn for each type Linux may hand this architecture that the vector lacks.
void for_each_missing(void (*fn)(unsigned long type, void *arg), void *arg);
// Such a type: '!' when Linux hands it every program here, else '-'.
void judge_missing(unsigned long type, Line &line);

// The rule of each type, named in the table of types.
void check_ignore(unsigned long v, Line &line);
void check_phdr(unsigned long v, Line &line);
void check_phent(unsigned long v, Line &line);
void check_phnum(unsigned long v, Line &line);
void check_pagesz(unsigned long v, Line &line);
void check_base(unsigned long v, Line &line);
void check_flags(unsigned long v, Line &line);
void check_entry(unsigned long v, Line &line);
void check_uid(unsigned long v, Line &line);
void check_euid(unsigned long v, Line &line);
void check_gid(unsigned long v, Line &line);
void check_egid(unsigned long v, Line &line);
void check_platform(unsigned long v, Line &line);
void check_hwcap(unsigned long v, Line &line);
void check_clktck(unsigned long v, Line &line);
void check_secure(unsigned long v, Line &line);
void check_base_platform(unsigned long v, Line &line);
void check_random(unsigned long v, Line &line);
void check_hwcap2(unsigned long v, Line &line);
void check_rseq_size(unsigned long v, Line &line);
void check_rseq_align(unsigned long v, Line &line);
void check_execfn(unsigned long v, Line &line);
void check_sysinfo(unsigned long v, Line &line);
void check_sysinfo_ehdr(unsigned long v, Line &line);
void check_minsigstksz(unsigned long v, Line &line);
void check_dcachebsize(unsigned long v, Line &line);
void check_ucachebsize(unsigned long v, Line &line);
void check_adi_blksz(unsigned long v, Line &line);
void check_adi_nbits(unsigned long v, Line &line);
