// Placeholder so the window library has a translation unit until the window lands.
namespace vocarta::window {}
