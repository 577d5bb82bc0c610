import { Button, Modal } from "../../components";
import type { MenuDefinition } from "./menus";

/** Every key the menus show, under the menu it belongs to. */
export function ShortcutsDialog({
  open,
  menus,
  onClose,
}: {
  open: boolean;
  menus: MenuDefinition[];
  onClose(): void;
}) {
  const groups = menus
    .map((menu) => ({
      title: menu.title,
      keys: menu.entries.flatMap((e) =>
        e.kind !== "separator" && e.hint ? [{ label: e.label, hint: e.hint }] : [],
      ),
    }))
    .filter((group) => group.keys.length > 0);
  return (
    <Modal
      open={open}
      onClose={onClose}
      title="Keyboard Shortcuts"
      size="sm"
      footer={
        <Button variant="secondary" onClick={onClose}>
          Close
        </Button>
      }
    >
      {groups.map((group) => (
        <section key={group.title} className="zl-shortcuts-group">
          <h3>{group.title}</h3>
          <dl>
            {group.keys.map((k) => (
              <div key={k.label} className="zl-shortcuts-row">
                <dt>{k.label}</dt>
                <dd>
                  <kbd>{k.hint}</kbd>
                </dd>
              </div>
            ))}
          </dl>
        </section>
      ))}
    </Modal>
  );
}
