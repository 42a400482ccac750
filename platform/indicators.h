// Check box and radio button metrics of the classic toolkit: a 13-pixel
// indicator with the text 3 pixels after it. The application's own style
// leaves 20 pixels before the text, which clips short designed boxes ("R" in
// 25 pixels). Everything else is drawn by the application's style.
#pragma once

class QStyle;

// One shared instance, owned by the application.
QStyle* ClassicIndicatorStyle();
