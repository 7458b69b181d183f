#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace engine {

/// A list of rows built from a row template under a content element (room list, friends, scoreboard).
/// The rows are the content's children in display order. Rows are reused between updates when allowed;
/// surplus rows are deactivated at once and destroyed at the end of the frame.
class ListView final : public Behaviour {
public:
    /// Fills a row for item `index`.
    using Binder = std::function<void(GameObject& row, int index)>;

    /// Where rows go; the list's own object when unset.
    Transform* content() const;
    void setContent(Transform* value) { m_content = value; }
    /// Rows are built from this registered template...
    const std::string& rowTemplate() const { return m_template; }
    void setRowTemplate(std::string name);
    /// ...or by this builder (it runs inside a construction scope and returns the row's root).
    void setRowBuilder(TemplateBuilder builder);
    /// When false every update rebuilds all rows.
    bool reuseRows() const { return m_reuse; }
    void setReuseRows(bool value) { m_reuse = value; }

    /// Makes `count` rows and binds each, in order. False (with an error) when a row cannot be built;
    /// the rows built so far stay.
    bool SetItems(int count, const Binder& bind);
    /// Removes every row.
    void Clear();

    /// Rows in display order (rows destroyed from outside are left out).
    std::vector<GameObject*> rows() const;
    int rowCount() const { return static_cast<int>(rows().size()); }
    GameObject* row(int index) const;
    /// Rows built since the list was made (reuse keeps this low).
    int rowsBuilt() const { return m_built; }

private:
    GameObject* BuildRow();
    void Discard(GameObject& row);

    Ref<Transform> m_content;
    std::string m_template;
    TemplateBuilder m_builder;
    bool m_reuse = true;
    std::vector<Ref<GameObject>> m_rows;
    int m_built = 0;
};

}  // namespace engine
