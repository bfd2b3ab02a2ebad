#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillet {

// A window that is created on first use and can be unloaded and loaded again, while the variables
// the window keeps for the whole run live on outside it (they belong to whoever creates the
// holder).
class LoadableForm
{
public:
    virtual ~LoadableForm() = default;
    virtual bool isLoaded() const = 0;
    // Asking whether the form is visible loads it, hidden, when it is not loaded.
    virtual bool isVisible() = 0;
    // Loads if needed, shows, raises and activates.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void unload() = 0;
};

template <typename Window> class FormHolder : public LoadableForm
{
public:
    // `create` builds the window with its controls at their design values and runs its load step.
    explicit FormHolder(std::function<Window*()> create)
        : m_create(std::move(create))
    { }
    ~FormHolder() override { delete m_window.data(); }

    Window* form()
    {
        if (!m_window) {
            m_window = m_create();
            // Closing the window with its close box unloads it.
            m_window->setAttribute(Qt::WA_DeleteOnClose);
        }
        return m_window;
    }
    bool isLoaded() const override { return !m_window.isNull(); }
    bool isVisible() override { return form()->isVisible(); }
    void show() override
    {
        Window* window = form();
        window->show();
        window->raise();
        window->activateWindow();
    }
    void hide() override
    {
        if (m_window)
            m_window->hide();
    }
    void unload() override
    {
        if (!m_window)
            return;
        Window* window = m_window;
        m_window.clear();
        window->hide();
        // The window may be unloading from inside one of its own handlers.
        window->deleteLater();
    }

private:
    std::function<Window*()> m_create;
    QPointer<Window> m_window;
};

} // namespace quillet
