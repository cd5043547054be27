// Placeholder so the platform library has a translation unit until its first source lands.
namespace vocarta::platform {}
