#pragma once

#include "curves/curvedialog.h"

#include <memory>

namespace Ui {
class Form4;
}

// The Hilbert curve's options dialog.
class Form4 final : public CurveDialog {
    Q_OBJECT

public:
    explicit Form4(DialogHost& host);
    ~Form4() override;

protected:
    bool AcceptOrder() override;

private:
    std::unique_ptr<Ui::Form4> ui_;
};
