#pragma once

#include "Platform/RawValue.h"
#include "Views/Settings/Components/RadioRowsView.h"

#include <functional>

// Radio rows for every case of an enumeration, in declaration order (allCases<Enum>()). The label
// names the list for assistive technologies only; the caller shows the visible label.
template<typename Enum>
class RadiosView : public RadioRowsView
{
public:
    RadiosView(const QString &label, Enum selection, std::function<QString(Enum)> displayName,
               QWidget *parent = nullptr)
        : RadioRowsView(titles(displayName), parent)
    {
        setAccessibleName(label);
        setSelection(selection);
    }

    void setSelection(Enum selection)
    {
        setSelectedIndex(static_cast<int>(allCases<Enum>().indexOf(selection)));
    }
    std::optional<Enum> selection() const
    {
        const QList<Enum> cases = allCases<Enum>();
        if (selectedIndex() < 0 || selectedIndex() >= cases.size())
            return std::nullopt;
        return cases.at(selectedIndex());
    }
    // Runs for every click on a row, with its case; lives as long as context.
    void onSelected(QObject *context, std::function<void(Enum)> action)
    {
        QObject::connect(
            this, &RadioRowsView::selected, context,
            [action = std::move(action)](int index) { action(allCases<Enum>().at(index)); });
    }

private:
    static QStringList titles(const std::function<QString(Enum)> &displayName)
    {
        QStringList result;
        for (const Enum value : allCases<Enum>())
            result.append(displayName(value));
        return result;
    }
};
