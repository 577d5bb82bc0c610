import { Component, Suspense, type ReactNode } from "react";

interface Props {
  children: ReactNode;
  /** Shown while the part's file loads. */
  loading?: ReactNode;
  /** Shown instead of the part when its file could not be fetched (a stopped Gateway serving the page, say). */
  failed?: ReactNode;
}

/**
 * Where a lazily loaded part of the window draws. A part whose file fails to
 * load shows a short note in its place; the rest of the window keeps working.
 */
export function LazySlot({ children, loading = null, failed }: Props) {
  return (
    <SlotBoundary failed={failed}>
      <Suspense fallback={loading}>{children}</Suspense>
    </SlotBoundary>
  );
}

class SlotBoundary extends Component<
  { children: ReactNode; failed?: ReactNode },
  { error: string | null }
> {
  state = { error: null as string | null };

  static getDerivedStateFromError(error: unknown) {
    return { error: error instanceof Error ? error.message : String(error) };
  }

  render() {
    if (this.state.error === null) return this.props.children;
    return (
      this.props.failed ?? (
        <p className="zl-slot-failed" role="alert">
          This part of the window could not be loaded ({this.state.error}). Reload the window to try
          again.
        </p>
      )
    );
  }
}
