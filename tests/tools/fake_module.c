/* A library that exports both entry points but whose records break the layout in known
 * ways, one fault per field, so the tests can see each reported by mcn info. */
#include <stdint.h>

struct module_rec {
  uint16_t u16_00, u16_02;
  uint32_t u32_04, u32_08;
  char name[12];
  const void* module_version;
  uint32_t u32_20, u32_24, u32_28, u32_2c;
};

struct block {
  char marker[24];
  uint32_t magic, count;
  char release_text[6];
  char release_id[20];
  char build_date[12];
  char zero_46[18];
  const void* self_entry;
  const char* legal_notice;
  char field_68[8];
  const struct module_rec* module_entry;
  uint64_t zero_78;
};

struct version {
  const char* release_id;
  const char* build_stream;
  const char* empty_10;
  uint64_t build_time;
  const char* texts[13]; /* +0x20 .. +0x80 */
  unsigned char zero_88[72];
};

struct identification {
  struct block b;
  struct version v;
};

static const char version_text[] = "4.71";
/* Data, not code: the accessor entry must not be called. */
static const char not_code[16] = {0};

static const struct module_rec record = {0,        0xFFFF, 0x400,  0x400,    "qodx4472",
                                         not_code, 1,      0x25D4, 0x9586BF, 0xF};

static const char hotfix[] = "QEL_VERSION_HOTFIX_NUMBER=                                      ";

static const struct identification ident = {
    {"QEL_Image_Information=",
     0xB0BDEBEE, /* wrong magic */
     8,
     "4.7x",             /* not d.dd */
     "V4471.0.1.261322", /* month 13 */
     "Dec 32 2026",      /* no such day */
     {0},
     &ident.b, /* not the block's own +0x70 entry */
     "Copyright (c) no leading blank",
     "001",
     &record,
     0},
    {"V4471.0.1.20261223", /* another day than the short identifier */
     "mathcore-rel47",     /* no slash */
     0,                    /* null instead of an empty text */
     1797959485,
     {"vxsforce", "b4471/01", "biltins", "x64-release/4471-01", "", "version", "::", "",
      hotfix, /* one blank short */
      "", "VERCON_IMAGE_DESCRIPTION=                                        ", "LNX64",
      "Tue Dec 22 17:11:26 UTC 2026"}, /* one second after build_time */
     {0, 0, 0, 0, 0, 1}},
};

const void* mcn_main(void* context, uint64_t unused) {
  (void)context;
  (void)unused;
  return &ident.b;
}

/* Copies one byte too many. */
uint64_t vxvercn1(void* buffer) {
  const unsigned char* from = (const unsigned char*)&ident.v;
  unsigned char* to = (unsigned char*)buffer;
  for (unsigned i = 0; i < 208; ++i) to[i] = from[i];
  to[208] = 0;
  return 0;
}

const char* fake_module_version(void) { return version_text; }
