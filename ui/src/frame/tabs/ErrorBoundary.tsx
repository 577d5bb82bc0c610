import { AlertTriangle } from "lucide-react";
import { Component, type ErrorInfo, type ReactNode } from "react";
import { Button } from "../../components";

interface State {
  error: Error | null;
}

/** Catches a tab view that fails while drawing; the other tabs keep working. */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("[ErrorBoundary] Caught error:", error, info.componentStack);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="zl-error-boundary" role="alert">
        <div className="zl-error-mark">
          <AlertTriangle size={22} aria-hidden="true" />
        </div>
        <h2 className="zl-error-title">Something went wrong</h2>
        <p className="zl-error-text">This tab encountered an error and couldn&apos;t render.</p>
        <pre className="zl-error-message">{error.message}</pre>
        <Button variant="secondary" onClick={() => this.setState({ error: null })}>
          Reload Tab
        </Button>
      </div>
    );
  }
}
