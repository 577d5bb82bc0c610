import { Link2, Plus, X } from "lucide-react";
import { useState } from "react";
import { openTab } from "../../../app/tabs-store";
import { matchingLinks, useLinks } from "../store";
import { AddLinkDialog } from "./AddLinkDialog";

/** The navigation's "Links" section: each click opens another web tab. */
export function LinksNavList({ filter }: { filter: string }) {
  const links = useLinks((s) => s.links);
  const removeLink = useLinks((s) => s.removeLink);
  const [adding, setAdding] = useState(false);

  return (
    <div className="zl-navlist">
      {matchingLinks(links, filter).map((link) => (
        <div key={link.id} className="zl-navlist-row">
          <button
            type="button"
            className="zl-navlist-open"
            onClick={() => openTab("webview", link.title, { url: link.url, linkId: link.id })}
          >
            <Link2 size={12} aria-hidden="true" />
            <span className="zl-navlist-name">{link.title}</span>
          </button>
          <button
            type="button"
            className="zl-navlist-remove"
            title="Remove link"
            aria-label={`Remove ${link.title}`}
            onClick={() => removeLink(link.id)}
          >
            <X size={12} aria-hidden="true" />
          </button>
        </div>
      ))}
      <button type="button" className="zl-navlist-add" onClick={() => setAdding(true)}>
        <Plus size={12} aria-hidden="true" /> Add link
      </button>
      <AddLinkDialog open={adding} onClose={() => setAdding(false)} />
    </div>
  );
}
