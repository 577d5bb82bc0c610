import type { Metrics } from "../api";
import { metricTexts } from "../rules";

export function MetricsStrip({ metrics }: { metrics: Metrics }) {
  const texts = metricTexts(metrics);
  const figures = [
    ["Pending", texts.pending],
    ["Avg score (30d)", texts.average],
    ["Approve w/o edit", texts.rate],
  ];
  return (
    <dl className="zl-qa-metrics">
      {figures.map(([label, value]) => (
        <div key={label}>
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}
