// Placeholder so the library library has a translation unit until its first source lands.
namespace vocarta::library {}
