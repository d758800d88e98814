// Records the page does not describe in full, to show that the check of
// docs/records.md finds what is missing.
struct TextElement {
    uint32_t fontWeight;
    uint32_t undocumentedField;  // not on the page
    uint32_t(HOST_CALL* undocumentedRoutine)(uint32_t first);
};
static_assert(offsetof(TextElement, fieldOnlyInALayoutCheck) == 8);

struct UndocumentedRecord {
    uint32_t anything;
};
