/* The layout of a gauge module, linked by GNU ld with GaugeModule.cmake.
 *
 * It is the default layout of ld's i386 PE script, less what a module
 * without a C runtime never fills and with read-only data kept in .data:
 *
 * - Every section is padded to the file alignment, 512 bytes, the smallest
 *   the PE format allows (and all that Windows 95 and 98 load); sections
 *   are a page apart in memory, which those loaders also require. So each
 *   section costs up to 511 bytes of padding, and the sections are few.
 * - .rdata joins .data. A module's read-only data is a few strings, doubles
 *   and the GaugeModule record, some 100 bytes; a section of its own costs
 *   a 512-byte block. The records in .data are written by the host anyway.
 * - .edata, .idata, .rsrc and .reloc stay sections of their own under their
 *   own names: ld fills the export, import, resource and base relocation
 *   directories from the output sections of those names, so merged away
 *   they would leave the directories empty.
 * - No constructor or destructor lists (a module has no static
 *   constructors), and no compiler identification strings (.rdata$zzz).
 *   Sections a module must not have (.tls, .CRT, .ctors, .eh_frame) are not
 *   named here, so any that turns up stays visible under its own name.
 */
SECTIONS
{
  /DISCARD/ :
  {
    *(.rdata$zzz)
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
  }
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data)
    *(SORT(.data$*))
    *(.rdata)
    *(SORT(.rdata$*))
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(SORT(.bss$*))
    *(COMMON)
  }
  .edata BLOCK(__section_alignment__) :
  {
    *(.edata)
  }
  /* In the order the loader reads them; see ld's own script. */
  .idata BLOCK(__section_alignment__) :
  {
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    /* The null descriptor that ends the import list. */
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    KEEP (SORT(*)(.idata$4))
    __IAT_start__ = .;
    KEEP (SORT(*)(.idata$5))
    __IAT_end__ = .;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
}
