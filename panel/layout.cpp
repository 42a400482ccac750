// The window's controls: kinds, places, captions, settings and event bindings.
#include "panel/fquorvox.h"

void TfQuorvox::CreateControls()
{
}
