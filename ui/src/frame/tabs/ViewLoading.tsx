/**
 * Holds a view's place while its module loads: it fills the same box the
 * view will, and its spinner shows only when the load takes long enough to
 * notice, so a quick load shows nothing at all.
 */
export function ViewLoading() {
  return (
    <div className="zl-view-loading" role="status" aria-label="Loading">
      <span className="zl-spinner" aria-hidden="true" />
    </div>
  );
}
