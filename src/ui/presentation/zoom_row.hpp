#pragma once
// The picture's zoom slider, shown while the picture is.
#include "toolkit/element.hpp"
#include "ui/content/content_views.hpp"

namespace kestrova::ui {

struct ZoomRowElements {
    toolkit::Element& row;
    toolkit::Element& slider;
};

class ZoomRow : public ZoomRowElements {
public:
    ZoomRow(toolkit::Element& content, const ContentViews& views);
    ZoomRow(const ZoomRow&) = delete;
    ZoomRow& operator=(const ZoomRow&) = delete;

    // The picture is shown value pixels wide from now on.
    void zoom(double value);

private:
    toolkit::Element& picture_;
};

}  // namespace kestrova::ui
