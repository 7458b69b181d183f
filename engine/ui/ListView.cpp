/*
 * Keeps a set of row objects in step with an item count. SetItems keeps or discards the existing
 * rows, builds the shortfall through BuildRow, then orders, activates and binds each row before
 * the content's layout runs. Rows are held by Ref, because other code may destroy them between
 * calls; such rows are dropped on the next update.
 */
#include "engine/ui/ListView.h"

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

Transform* ListView::content() const {
    if (Transform* t = m_content.get()) return t;
    return &transform();
}

// Template name and builder exclude each other: setting one clears the other. Existing rows stay,
// and are still reused, until they are discarded.
void ListView::setRowTemplate(std::string name) {
    m_template = std::move(name);
    m_builder = nullptr;
}

void ListView::setRowBuilder(TemplateBuilder builder) {
    m_builder = std::move(builder);
    m_template.clear();
}

GameObject* ListView::BuildRow() {
    Transform* parent = content();
    GameObject* row = nullptr;
    if (m_builder) {
        World& w = world();
        TemplateBuilder build = m_builder;  // the builder may replace itself
        w.BeginConstruction();
        GameObject& built = build(w);
        built.transform().SetParent(parent, false);
        // The row is read back through a Ref once the scope has closed, so a row destroyed
        // meanwhile comes back as null.
        Ref<GameObject> alive(built);
        w.EndConstruction();
        row = alive.get();
    } else if (!m_template.empty()) {
        row = Instantiate(m_template, parent->position(), parent->rotation(), parent);
    } else {
        Debug::LogErrorFormat("ListView '{}': no row template or builder", name());
        return nullptr;
    }
    if (row) ++m_built;
    return row;
}

void ListView::Discard(GameObject& row) {
    // Inactive at once, so this frame's drawing and searches no longer see it; gone at the frame's end.
    row.SetActive(false);
    Destroy(row);
}

bool ListView::SetItems(int count, const Binder& bind) {
    if (count < 0) count = 0;
    std::vector<Ref<GameObject>> kept;
    for (const Ref<GameObject>& ref : m_rows) {
        GameObject* row = ref.get();
        if (!row || row->isDestroying()) continue;
        // Rows are kept from the front: going from five to three keeps the first three and
        // discards two. Without reuse every row is discarded.
        if (m_reuse && static_cast<int>(kept.size()) < count)
            kept.push_back(ref);
        else
            Discard(*row);
    }
    m_rows = std::move(kept);
    bool complete = true;
    while (static_cast<int>(m_rows.size()) < count) {
        GameObject* row = BuildRow();
        if (!row) {
            complete = false;
            break;
        }
        m_rows.emplace_back(*row);
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // Looked up again here, since a binder called for an earlier row may have destroyed this
        // one.
        GameObject* row = m_rows[i].get();
        if (!row) continue;
        row->transform().SetAsLastSibling();  // display order is row order
        if (!row->activeSelf()) row->SetActive(true);
        if (bind) bind(*row, static_cast<int>(i));
    }
    // Places the rows now rather than at the UISystem's next pass. Discarded rows are already
    // inactive, so they take up no space.
    if (auto* layout = content()->gameObject().GetComponent<LayoutGroup>()) layout->ApplyLayout();
    return complete;
}

void ListView::Clear() {
    for (const Ref<GameObject>& ref : m_rows)
        if (GameObject* row = ref.get(); row && !row->isDestroying()) Discard(*row);
    m_rows.clear();
}

std::vector<GameObject*> ListView::rows() const {
    std::vector<GameObject*> out;
    for (const Ref<GameObject>& ref : m_rows)
        if (GameObject* row = ref.get(); row && !row->isDestroying()) out.push_back(row);
    return out;
}

// The index counts live rows only: if the first of three is destroyed from outside, row(0) returns
// the former second.
GameObject* ListView::row(int index) const {
    const std::vector<GameObject*> all = rows();
    if (index < 0 || index >= static_cast<int>(all.size())) return nullptr;
    return all[static_cast<size_t>(index)];
}

}  // namespace engine
