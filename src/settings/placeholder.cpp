// Placeholder so the settings library has a translation unit until its first source lands.
namespace vocarta::settings {}
